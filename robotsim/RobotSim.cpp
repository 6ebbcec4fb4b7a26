/*
 * Plays the robot's side of the link over TCP: a server thread takes one client at a time, reads
 * one-byte commands and answers from a simulated world or a recording. ServeClient notes each
 * command, Answer asks TakePlan for a queued reply or a fault, SceneReply makes the regular bytes,
 * and SendWithFaults sends them at the set speed. The public methods run on the caller's threads
 * and reach the server through mutex-guarded members, atomics and an eventfd that cuts its waits
 * short. Start opens the descriptors before it creates the thread, and Stop joins the thread
 * before it closes them.
 */
#include "robotsim/RobotSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>

#include "link/HelloReply.h"
#include "link/Protocol.h"
#include "robotsim/SimWorld.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kParamWaitMs = 2000;  // how long device control may take to send its 2 bytes
constexpr std::uint8_t kFillerByte = 0x5A;
constexpr int kRandomReplyMaxBytes = 4096;
// A frame counts as 4 bytes of PCM here.
constexpr int kAudioFramesPerChunk = kAudioPcmBytes / 4;
constexpr int kAudioRate = 16000;
constexpr std::size_t kFloodBlockBytes = 65536;
constexpr int kHellosBeforeFlood = 2;  // the link's check and the program's own

// True for the commands whose reply begins with a length word. Zero replies, false lengths and
// stalls after the length depend on this answer.
bool HasFramedReply(std::uint8_t command) {
    switch (command) {
        case Command::AudioChunks:
        case Command::Jpeg:
        case Command::ColorMap:
        case Command::Yuv10:
        case Command::SemData:
        case Command::VoiceDict:
            return true;
        default:
            return false;
    }
}

// Used for the log text only.
const char* CommandName(std::uint8_t command) {
    switch (command) {
        case Command::Hello:
            return "hello";
        case Command::AudioChunks:
            return "audio chunks";
        case Command::Jpeg:
            return "JPEG";
        case Command::ColorMap:
            return "colour map";
        case Command::Yuv10:
            return "YUV10";
        case Command::SemData:
            return "event records";
        case Command::VoiceDict:
            return "voice dictionary";
        case Command::DevCtrl:
            return "device control";
        case Command::AudioStart:
            return "audio start";
        default:
            return "unknown";
    }
}

// An empty payload gives just a zero length word, which is how "nothing yet" is sent.
std::vector<std::uint8_t> Framed(const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> reply(kLengthWordBytes + payload.size());
    WriteLe32(reply.data(), static_cast<std::uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), reply.begin() + kLengthWordBytes);
    return reply;
}

// Why a wait ended early.
enum class Wait { Ready, TimedOut, Interrupted };

// What to do with one request, decided under the lock.
struct QueuedReply {
    // Raw bytes as they go on the wire, including any length word.
    std::vector<std::uint8_t> bytes;
    int closeAtByte = -1;  // as CommandFault::closeAtByte
};

// Holds copies, so the mutex is free again during delays and slow sends. If queued is set, the
// other two members stay at their defaults.
struct ReplyPlan {
    std::optional<QueuedReply> queued;
    CommandFault fault;
    bool zero = false;
};

// Lives for one connection; a new client starts with an empty input buffer, a fresh sound clock
// and no hellos.
struct ClientState {
    int fd = -1;
    int connection = 0;
    std::vector<std::uint8_t> input;
    // Bytes before this index in input have been used; the rest are requests that arrived early.
    std::size_t inputPos = 0;
    Clock::time_point audioClock{};
    // Counted from audioClock, including the frames that were skipped.
    std::int64_t audioFramesSent = 0;
    Clock::time_point linkFreeAt{};  // when the paced link has carried everything sent so far
    int hellos = 0;
};

// How long the paced link takes to carry this many bytes.
Clock::duration LinkTime(std::size_t bytes, std::int64_t bytesPerSecond) {
    // Worked out in floating point because most slices take well under a second: 1000 bytes at
    // 50000 bytes a second take 20 ms.
    const std::chrono::duration<double> seconds(static_cast<double>(bytes) /
                                                static_cast<double>(bytesPerSecond));
    return std::chrono::duration_cast<Clock::duration>(seconds);
}

}  // namespace

// Some members belong to the server thread, others are shared under the mutex or as atomics. A new
// member that both sides touch needs one of these protections.
struct RobotSim::Impl {
    // options is declared first and so is initialised first; world and rng read the seed from it,
    // as opts has been moved from by then.
    explicit Impl(SimOptions opts)
        : options(std::move(opts)), world(options.seed), rng(options.seed) {
        if (options.signature == std::array<char, 8>{}) {
            std::copy(std::begin(kServerSignature), std::end(kServerSignature),
                      options.signature.begin());
        }
        hello = {options.major, options.minor, options.stickType, options.language};
        // From here on this map is the live one, and options.faults is not read again.
        faults = options.faults;
        world.SetSequenceGaps(options.sequenceGapEvery, options.sequenceGapSize);
    }

    SimOptions options;

    mutable std::mutex mutex;  // guards the members up to the next blank line
    std::map<std::uint8_t, CommandFault> faults;
    // Replies wait in order per command, and each is used once.
    std::map<std::uint8_t, std::deque<QueuedReply>> queued;
    std::array<std::uint8_t, 4> hello{};
    std::vector<ReceivedCommand> received;

    // Ends the server loop, whereas dropRequested ends only the current connection; both make a
    // wait return early.
    std::atomic<bool> stopping{false};
    std::atomic<bool> dropRequested{false};
    std::atomic<int> connections{0};
    std::atomic<long long> picturesSent{0};
    std::atomic<std::uint64_t> bytesSent{0};
    std::atomic<long long> recordsSent{0};
    std::atomic<long long> skippedSequenceNumbers{0};
    // The port really bound, which differs from options.port when that is 0.
    std::atomic<std::uint16_t> port{0};
    int listenFd = -1;
    // An eventfd included in every wait of the server thread, so another thread can interrupt it.
    int wakeFd = -1;
    std::thread thread;
    std::string startError;

    // Server thread only.
    SimWorld world;
    std::mt19937 rng;
    Clock::time_point started = Clock::now();
    Clock::time_point nextPicture{};

    // A camera makes cameraFps pictures a second; asked for more, it has nothing yet.
    [[nodiscard]] bool PictureReady() {
        // Zero or less means no limit on pictures.
        if (options.cameraFps <= 0) {
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (now < nextPicture) {
            return false;
        }
        // At 10 pictures a second the period is 100 ms. A picture due at 1.00 s and asked for at
        // 1.03 s puts the next at 1.10 s; asked for at 1.25 s, it puts the next at 1.35 s. JPEG
        // and YUV10 requests share this one timetable.
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / options.cameraFps));
        // On time, the next picture follows one period after this one was due; asked late,
        // one period after now, so no burst makes up for the gap.
        nextPicture = now - nextPicture < period ? nextPicture + period : now + period;
        return true;
    }

    [[nodiscard]] bool Listen();
    void Serve();
    void ServeClient(ClientState& client);
    [[nodiscard]] bool Answer(ClientState& client, std::uint8_t command);
    [[nodiscard]] ReplyPlan TakePlan(std::uint8_t command);
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> SceneReply(ClientState& client,
                                                                      std::uint8_t command);
    [[nodiscard]] std::vector<std::uint8_t> HelloBytes() const;
    [[nodiscard]] std::vector<std::uint8_t> AudioPayload(ClientState& client);
    [[nodiscard]] std::vector<std::uint8_t> RandomBytes();
    void Flood(ClientState& client);
    [[nodiscard]] bool SendWithFaults(ClientState& client, const std::vector<std::uint8_t>& reply,
                                      const CommandFault& fault, bool framed);
    [[nodiscard]] bool SendPaced(ClientState& client, const std::uint8_t* data, std::size_t length);
    [[nodiscard]] bool SendAll(int fd, const std::uint8_t* data, std::size_t length);
    [[nodiscard]] int ReadByte(ClientState& client, int timeoutMs);
    void Record(std::uint8_t command, std::vector<std::uint8_t> params, int connection,
                Clock::time_point at);

    [[nodiscard]] Wait WaitFor(int fd, short events, int timeoutMs);
    // True when the whole time has passed, false when a stop or a drop cut it short.
    [[nodiscard]] bool Pause(int ms) { return WaitFor(-1, 0, ms) == Wait::TimedOut; }
    [[nodiscard]] bool PauseUntil(Clock::time_point due);
    void Wake() const {
        // The eventfd keeps the count until it is read, so a wake-up sent just before the server
        // begins to wait is not lost.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    }
    [[nodiscard]] bool Interrupted() const { return stopping || dropRequested; }
    // The scene's clock: it runs from Start and carries on across clients.
    [[nodiscard]] double Seconds() const {
        return std::chrono::duration<double>(Clock::now() - started).count();
    }
};

bool RobotSim::Impl::Listen() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options.port);
    // Only a numeric address is accepted, as inet_pton looks up no host names.
    if (::inet_pton(AF_INET, options.bindAddress.c_str(), &address.sin_addr) != 1) {
        startError = "not an IPv4 address";
        return false;
    }
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        startError = std::strerror(errno);
        return false;
    }
    const int on = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Up to about 8 further clients can wait in the backlog while one is being served.
    if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 8) != 0) {
        // Taken before close() can change errno.
        startError = std::strerror(errno);
        ::close(listenFd);
        listenFd = -1;
        return false;
    }
    socklen_t size = sizeof address;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size);
    // With port 0 the system picks a free port, which getsockname has just reported.
    port = ntohs(address.sin_port);
    return true;
}

// Waits for the descriptor, the timeout or an interruption, whichever comes first. A negative
// timeout waits without limit, and a negative fd waits on the wake descriptor alone.
Wait RobotSim::Impl::WaitFor(int fd, short events, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The flags decide, not the wake-up itself: every pass checks them again, so a leftover
        // wake-up costs one extra turn and nothing more.
        if (Interrupted()) {
            return Wait::Interrupted;
        }
        int left = -1;
        if (timeoutMs >= 0) {
            // Rounded up, since 0.4 ms left would otherwise become 0 and end the wait too early.
            left = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0) {
                return Wait::TimedOut;
            }
        }
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {fd, events, 0}};
        const int ready = ::poll(fds, fd >= 0 ? 2 : 1, left);
        // A signal only leads to another pass with the remaining time; other poll errors end the
        // wait as an interruption.
        if (ready < 0 && errno != EINTR) {
            return Wait::Interrupted;
        }
        if (fds[0].revents != 0) {
            // Reading resets the counter. Left unread, it would make every later poll return at
            // once.
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(wakeFd, &count, sizeof count);
        }
        // A hang-up or socket error also sets revents and counts as ready, so the caller's next
        // recv or send finds out about it.
        if (fd >= 0 && fds[1].revents != 0 && !Interrupted()) {
            return Wait::Ready;
        }
    }
}

void RobotSim::Impl::Serve() {
    while (!stopping) {
        // Cleared before each wait, so a drop request ends at most the connection of its time and
        // does not hit the next client. With no client connected, it merely sends this loop round
        // once.
        dropRequested = false;
        if (WaitFor(listenFd, POLLIN, -1) != Wait::Ready) {
            continue;
        }
        ClientState client;
        client.fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The client may have gone between poll and accept; the server then waits for the next
        // one.
        if (client.fd < 0) {
            continue;
        }
        client.connection = ++connections;
        client.audioClock = Clock::now();
        // Sound and replay start from the same moment for this client.
        if (options.replay) {
            options.replay->Restart(client.audioClock);
        }
        // Without this, small replies could be held back until earlier data is acknowledged.
        const int on = 1;
        ::setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (!options.quiet) {
            std::fprintf(stderr, "robotsim: client %d connected\n", client.connection);
        }
        ServeClient(client);
        ::close(client.fd);
        if (!options.quiet) {
            std::fprintf(stderr, "robotsim: client %d gone\n", client.connection);
        }
    }
}

// Handles requests strictly one after another; returning makes Serve close the connection.
void RobotSim::Impl::ServeClient(ClientState& client) {
    for (;;) {
        const int command = ReadByte(client, -1);
        if (command < 0) {
            return;
        }
        // Taken before the parameters are read, so the recorded time is that of the command byte.
        const auto at = Clock::now();
        std::vector<std::uint8_t> params;
        if (command == Command::DevCtrl) {
            // Each of the two bytes gets its own time limit. If one fails to come, the command is
            // still recorded with the parameters that did arrive.
            for (int i = 0; i < 2; ++i) {
                const int param = ReadByte(client, kParamWaitMs);
                if (param < 0) {
                    break;
                }
                params.push_back(static_cast<std::uint8_t>(param));
            }
        }
        // Recorded before the answer goes out, so whoever has seen the reply also finds the
        // request in Received().
        Record(static_cast<std::uint8_t>(command), std::move(params), client.connection, at);
        if (!Answer(client, static_cast<std::uint8_t>(command))) {
            return;
        }
        // The second hello is still answered normally; the flood begins after its reply and uses
        // up the rest of the connection.
        if (command == Command::Hello && ++client.hellos == kHellosBeforeFlood && options.flood) {
            Flood(client);
            return;
        }
    }
}

// Random bytes without pause, whatever the client asks, until it goes away or we stop.
void RobotSim::Impl::Flood(ClientState& client) {
    // One random block is made and sent over and over, which costs no random draws per byte sent.
    std::vector<std::uint8_t> block(kFloodBlockBytes);
    std::uniform_int_distribution<int> value(0, 255);
    for (auto& byte : block) {
        byte = static_cast<std::uint8_t>(value(rng));
    }
    while (SendPaced(client, block.data(), block.size())) {
    }
}

// Gives the next input byte, or -1 on a timeout, an interruption, a closed connection or a socket
// error.
int RobotSim::Impl::ReadByte(ClientState& client, int timeoutMs) {
    // The socket is read only when the buffer is used up, so several requests arriving in one
    // packet are answered in order.
    while (client.inputPos >= client.input.size()) {
        if (WaitFor(client.fd, POLLIN, timeoutMs) != Wait::Ready) {
            return -1;
        }
        std::uint8_t buffer[256];
        const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
        // Zero bytes mean that the client closed its side. EAGAIN and EINTR are no failure and
        // lead back to waiting.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            return -1;
        }
        if (got > 0) {
            client.input.assign(buffer, buffer + got);
            client.inputPos = 0;
        }
    }
    return client.input[client.inputPos++];
}

void RobotSim::Impl::Record(std::uint8_t command, std::vector<std::uint8_t> params, int connection,
                            Clock::time_point at) {
    if (!options.quiet) {
        std::fprintf(stderr, "robotsim: client %d sent %u (%s)", connection, command,
                     CommandName(command));
        for (const auto param : params) {
            std::fprintf(stderr, " %02x", param);
        }
        std::fprintf(stderr, "\n");
    }
    // Locked only for the list, after the slower log output.
    const std::lock_guard lock(mutex);
    received.push_back({command, std::move(params), connection, at});
}

ReplyPlan RobotSim::Impl::TakePlan(std::uint8_t command) {
    ReplyPlan plan;
    const std::lock_guard lock(mutex);
    // A queued reply comes before any fault and leaves the fault's count of zero replies as it
    // was.
    if (auto queue = queued.find(command); queue != queued.end() && !queue->second.empty()) {
        plan.queued = std::move(queue->second.front());
        queue->second.pop_front();
        return plan;
    }
    if (auto found = faults.find(command); found != faults.end()) {
        CommandFault& fault = found->second;
        plan.fault = fault;
        // A positive count is used up and a negative one never ends: with 2, the next two requests
        // get a zero length word and the third a regular reply. The count goes down in the shared
        // map, not in the plan's copy.
        if (fault.zeroReplies != 0 && HasFramedReply(command)) {
            plan.zero = true;
            if (fault.zeroReplies > 0) {
                --fault.zeroReplies;
            }
        }
    }
    return plan;
}

bool RobotSim::Impl::Answer(ClientState& client, std::uint8_t command) {
    const ReplyPlan plan = TakePlan(command);
    if (plan.queued) {
        // A queued reply goes out exactly as given; of all the faults only the closing position
        // applies to it.
        CommandFault closeOnly;
        closeOnly.closeAtByte = plan.queued->closeAtByte;
        return SendWithFaults(client, plan.queued->bytes, closeOnly, false);
    }
    const CommandFault& fault = plan.fault;
    // An interrupted delay ends the connection without a reply.
    if (fault.delayMs > 0 && !Pause(fault.delayMs)) {
        return false;
    }
    std::optional<std::vector<std::uint8_t>> reply;
    const bool framed = HasFramedReply(command);
    // Random bytes win over a zero reply, and both win over the scene. In these two cases
    // SceneReply is not called, so no picture, sound or event record is used up.
    if (fault.randomBytes) {
        reply = RandomBytes();
    } else if (plan.zero) {
        reply = std::vector<std::uint8_t>(kLengthWordBytes, 0);
    } else {
        reply = SceneReply(client, command);
        if (reply && fault.length) {
            // The false length changes both the header and the size. A 60-byte payload with length
            // 100 becomes 104 bytes, the last 40 of them filler; a shorter length cuts the
            // payload. A length of -1 leaves the 4-byte header alone, holding 0xFFFFFFFF.
            const std::int32_t length = *fault.length;
            if (framed) {
                reply->resize(kLengthWordBytes + static_cast<std::size_t>(std::max(length, 0)),
                              kFillerByte);
                WriteLe32(reply->data(), static_cast<std::uint32_t>(length));
            } else {
                reply->resize(static_cast<std::size_t>(std::max(length, 0)), kFillerByte);
            }
        }
    }
    // Commands without a reply continue with no bytes, so a fault can still close the connection
    // after them.
    if (!reply) {
        reply.emplace();
    }
    // Random bytes have no length word, so a stall after the length must not apply to them.
    return SendWithFaults(client, *reply, fault, framed && !fault.randomBytes);
}

// Makes the undisturbed reply, length word included, or nullopt for a command that gets none.
std::optional<std::vector<std::uint8_t>> RobotSim::Impl::SceneReply(ClientState& client,
                                                                    std::uint8_t command) {
    if (options.replay) {
        // The recording comes first; the simulated world is reached only without a replay, or for
        // a hello that was not recorded.
        if (auto reply = options.replay->Next(command, Clock::now())) {
            return reply;
        }
        // Nothing recorded for this command: "nothing yet" (the hello still answers).
        if (command != Command::Hello) {
            return HasFramedReply(command) ? std::optional(Framed({})) : std::nullopt;
        }
    }
    switch (command) {
        case Command::Hello:
            return HelloBytes();
        case Command::AudioChunks:
            return Framed(AudioPayload(client));
        case Command::Jpeg:
            // A picture asked for too early gets a zero length word and is not counted.
            if (!PictureReady()) {
                return Framed({});
            }
            ++picturesSent;
            return Framed(world.JpegRecord(Seconds()));
        case Command::ColorMap:
            return Framed(world.ColorMapRecord(Seconds()));
        case Command::Yuv10:
            if (!PictureReady()) {
                return Framed({});
            }
            ++picturesSent;
            return Framed(world.Yuv10Record(Seconds(), options.wrongYuvTag));
        case Command::SemData: {
            std::vector<std::uint8_t> records =
                options.eventsPerReply > 0
                    ? world.BusyEventRecords(Seconds(), options.eventsPerReply)
                    : world.EventRecords(Seconds());
            // The payload is made of whole records, so its size divided by the record size is
            // their number.
            recordsSent += static_cast<long long>(records.size() /
                                                  static_cast<std::size_t>(kSemDataRecordBytes));
            // world belongs to the server thread; this atomic copy is what Counts() reads from
            // other threads.
            skippedSequenceNumbers = world.SkippedSequenceNumbers();
            return Framed(records);
        }
        case Command::VoiceDict:
            return Framed(world.VoiceDictRecord(Seconds()));
        default:
            return std::nullopt;
    }
}

std::vector<std::uint8_t> RobotSim::Impl::HelloBytes() const {
    std::vector<std::uint8_t> bytes(kHelloReplyBytes);
    // The signature fills bytes 0 to 7, and the four hello values follow from byte 8.
    std::memcpy(bytes.data(), options.signature.data(), options.signature.size());
    // SetHello may change the four values from another thread at the same time.
    const std::lock_guard lock(mutex);
    std::copy(hello.begin(), hello.end(), bytes.begin() + 8);
    return bytes;
}

// The sound accrues in real time from the moment the client connected; whatever piles up
// beyond 10 chunks is skipped, as a robot's microphone buffer overflows.
std::vector<std::uint8_t> RobotSim::Impl::AudioPayload(ClientState& client) {
    if (options.soundChunksPerReply > 0) {
        return world.AudioChunks(options.soundChunksPerReply);  // faster than it can be played
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - client.audioClock).count();
    // Counted from the start of the connection, not from the last request, so rounding errors do
    // not add up: after 0.5 s, 8000 frames are due.
    const auto framesDue = static_cast<std::int64_t>(elapsed * kAudioRate);
    // Only whole chunks are sent; the remaining frames stay due for a later request.
    std::int64_t chunks = (framesDue - client.audioFramesSent) / kAudioFramesPerChunk;
    if (chunks > kAudioMaxChunks) {
        // Moves the count forward so that exactly the largest allowed number of chunks is still
        // owed; the addition below then brings it level with framesDue.
        client.audioFramesSent = framesDue - kAudioMaxChunks * kAudioFramesPerChunk;
        chunks = kAudioMaxChunks;
    }
    if (chunks <= 0) {
        return {};
    }
    client.audioFramesSent += chunks * kAudioFramesPerChunk;
    return world.AudioChunks(static_cast<int>(chunks));
}

std::vector<std::uint8_t> RobotSim::Impl::RandomBytes() {
    // The size is at least 1, so a random reply is never empty.
    std::uniform_int_distribution<int> size(1, kRandomReplyMaxBytes);
    std::uniform_int_distribution<int> value(0, 255);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size(rng)));
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(value(rng));
    }
    return bytes;
}

// False when the connection is to be closed.
bool RobotSim::Impl::SendWithFaults(ClientState& client, const std::vector<std::uint8_t>& reply,
                                    const CommandFault& fault, bool framed) {
    std::size_t limit = reply.size();
    const bool closeAfter = fault.closeAtByte >= 0;
    if (closeAfter) {
        // A position past the end sends the whole reply and then closes: 50 with a 30-byte reply
        // sends 30 bytes. Position 0 closes without sending.
        limit = std::min(limit, static_cast<std::size_t>(fault.closeAtByte));
    }
    std::size_t sent = 0;
    // The stall needs something after the length word to hold back, so a zero reply, or one cut at
    // the length word or earlier, goes out without it.
    if (fault.stallAfterLength && framed && limit > kLengthWordBytes) {
        if (!SendPaced(client, reply.data(), kLengthWordBytes) || !Pause(fault.stallMs)) {
            return false;
        }
        sent = kLengthWordBytes;
    }
    if (!SendPaced(client, reply.data() + sent, limit - sent)) {
        return false;
    }
    if (closeAfter) {
        ::shutdown(client.fd, SHUT_RDWR);
        // The descriptor stays open here; Serve closes it once ServeClient returns.
        return false;
    }
    return true;
}

// The limit behaves as a link of that speed: a slice goes out once the link has carried
// everything before it, and nothing waits after the last slice, so the next request is read
// and answered while the link is still busy with this reply.
bool RobotSim::Impl::SendPaced(ClientState& client, const std::uint8_t* data, std::size_t length) {
    const std::int64_t rate = options.bytesPerSecond;
    // Zero or less means no speed limit.
    if (rate <= 0) {
        return SendAll(client.fd, data, length);
    }
    // Slices of about 20 ms keep the pace smooth without a wake-up per byte.
    const auto slice = static_cast<std::size_t>(std::max<std::int64_t>(1, rate / 50));
    std::size_t sent = 0;
    while (sent < length) {
        // At 100000 bytes a second a slice is 2000 bytes; the last one may be smaller.
        const std::size_t part = std::min(slice, length - sent);
        // An idle link does not save up time for later bursts.
        const Clock::time_point start = std::max(Clock::now(), client.linkFreeAt);
        if (!PauseUntil(start) || !SendAll(client.fd, data + sent, part)) {
            return false;
        }
        // Counted from the planned start instead of the moment the send returned, so time spent in
        // sending does not slow the pace. The value outlives this call, which makes the next reply
        // queue behind this one.
        client.linkFreeAt = start + LinkTime(part, rate);
        sent += part;
    }
    return true;
}

// Like Pause, but to the microsecond: whole milliseconds per slice would slow the link.
bool RobotSim::Impl::PauseUntil(Clock::time_point due) {
    for (;;) {
        // Checked on every pass, as in WaitFor, because a wake-up alone does not say whether to
        // stop.
        if (Interrupted()) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(due - Clock::now());
        if (left.count() <= 0) {
            return true;
        }
        // timespec wants the nanoseconds below one second, so 1.5 s is split into 1 and 500000000.
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout{static_cast<time_t>(whole.count()),
                               static_cast<long>((left - whole).count())};
        pollfd wake{wakeFd, POLLIN, 0};
        if (::ppoll(&wake, 1, &timeout, nullptr) < 0 && errno != EINTR) {
            return false;
        }
        if (wake.revents != 0) {
            // Emptied for the same reason as in WaitFor: an unread counter would turn this wait
            // into a busy loop.
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(wakeFd, &count, sizeof count);
        }
    }
}

bool RobotSim::Impl::SendAll(int fd, const std::uint8_t* data, std::size_t length) {
    std::size_t sent = 0;
    while (sent < length) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a broken
        // connection into an error code instead of a SIGPIPE that would end the process.
        const ssize_t put = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0) {
            sent += static_cast<std::size_t>(put);
            bytesSent += static_cast<std::uint64_t>(put);
        } else if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The socket buffer is full. There is no time limit on a client that does not read;
            // only a stop or a drop ends this wait, or the connection failing.
            if (WaitFor(fd, POLLOUT, -1) != Wait::Ready) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

RobotSim::RobotSim(SimOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

RobotSim::~RobotSim() {
    // The server thread uses Impl by reference, so it must have ended before m_impl is destroyed.
    Stop();
}

bool RobotSim::Start() {
    Impl& impl = *m_impl;
    // A thread still joinable means that Stop has not run since the last Start.
    if (impl.thread.joinable()) {
        impl.startError = "already serving";
        return false;
    }
    impl.startError.clear();
    // Created before the thread, which waits on it from its first pass.
    impl.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (impl.wakeFd < 0) {
        impl.startError = std::strerror(errno);
        return false;
    }
    if (!impl.Listen()) {
        ::close(impl.wakeFd);
        impl.wakeFd = -1;
        return false;
    }
    // Stop leaves the flag set, so a second Start has to clear it or Serve would return at once.
    impl.stopping = false;
    impl.started = Clock::now();
    impl.thread = std::thread([&impl] { impl.Serve(); });
    return true;
}

// Does nothing if the server is not running, so calling it twice, or before the destructor, is
// fine.
void RobotSim::Stop() {
    Impl& impl = *m_impl;
    if (!impl.thread.joinable()) {
        return;
    }
    // The flag is set before the wake-up, so the server finds it when it checks again.
    impl.stopping = true;
    impl.Wake();
    // Only after the join is it certain that the thread no longer uses the descriptors closed
    // below.
    impl.thread.join();
    ::close(impl.listenFd);
    ::close(impl.wakeFd);
    impl.listenFd = -1;
    impl.wakeFd = -1;
}

std::uint16_t RobotSim::Port() const {
    return m_impl->port;
}

const std::string& RobotSim::ErrorText() const {
    return m_impl->startError;
}

void RobotSim::SetFault(std::uint8_t command, const CommandFault& fault) {
    const std::lock_guard lock(m_impl->mutex);
    // Replaces the command's whole fault, including what was left of its zero replies; the next
    // request sees it.
    m_impl->faults[command] = fault;
}

void RobotSim::ClearFaults() {
    const std::lock_guard lock(m_impl->mutex);
    // Replies already queued stay and are still sent.
    m_impl->faults.clear();
}

void RobotSim::SetHello(std::uint8_t major, std::uint8_t minor, std::uint8_t stickType,
                        std::uint8_t language) {
    const std::lock_guard lock(m_impl->mutex);
    // Applies from the next hello onwards, unless a queued or recorded reply answers it.
    m_impl->hello = {major, minor, stickType, language};
}

void RobotSim::QueueReply(std::uint8_t command, std::vector<std::uint8_t> rawReply) {
    const std::lock_guard lock(m_impl->mutex);
    // The -1 keeps the connection open after the reply.
    m_impl->queued[command].push_back({std::move(rawReply), -1});
}

void RobotSim::QueuePayload(std::uint8_t command, const std::vector<std::uint8_t>& payload) {
    QueueReply(command, Framed(payload));
}

void RobotSim::QueueClosingReply(std::uint8_t command, std::vector<std::uint8_t> rawReply,
                                 int closeAtByte) {
    const std::lock_guard lock(m_impl->mutex);
    // A negative position is raised to 0, because -1 would mean not closing at all.
    m_impl->queued[command].push_back({std::move(rawReply), std::max(closeAtByte, 0)});
}

void RobotSim::DropClient() {
    // Without a running server there is no wake descriptor, and the call does nothing.
    if (m_impl->wakeFd >= 0) {
        m_impl->dropRequested = true;
        m_impl->Wake();
    }
}

std::vector<ReceivedCommand> RobotSim::Received() const {
    const std::lock_guard lock(m_impl->mutex);
    // A copy made under the lock, so the caller can read it while the server adds more.
    return m_impl->received;
}

void RobotSim::ClearReceived() {
    const std::lock_guard lock(m_impl->mutex);
    m_impl->received.clear();
}

int RobotSim::ConnectionsServed() const {
    return m_impl->connections;
}

SimCounts RobotSim::Counts() const {
    // Each counter is read on its own, so while the server is running the four values need not
    // belong to the same moment.
    return {m_impl->picturesSent, m_impl->bytesSent, m_impl->recordsSent,
            m_impl->skippedSequenceNumbers};
}
