// Guards the simulator's replay of a session recording: the replies a client saw, recorded
// through the link's observer, come back byte for byte in the same order; pacing holds replies
// until their time, and a finished replay starts over or, when told to play once, stays quiet.
// A file whose sizes cannot be, or pass the replay's bounds, is refused in one line.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/LittleEndian.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "record/McapBytes.h"
#include "record/SessionRecorder.h"
#include "robotsim/ReplaySource.h"
#include "robotsim/RobotSim.h"
#include "tests/robotsim/RobotSimRun.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// The process id keeps test programs that run side by side off each other's files. Within one
// process a name gives the same path each time, so a test can clean up by asking for the path
// again.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(::getpid()) + ".mcap"))
        .string();
}

// Recordings are stamped in wall-clock nanoseconds since the epoch. The tests measure their own
// durations with the steady Clock instead, which a clock adjustment cannot move.
std::uint64_t NowNs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

// What a session recording sees, and what the test remembers of it.
class RecordingObserver : public ReplyObserver {
public:
    // Only a reference is kept, so the recorder has to outlive the observer.
    explicit RecordingObserver(SessionRecorder& recorder) : m_recorder(recorder) {}
    // Each reply goes two ways: a copy into memory for the comparison and the same bytes into the
    // recording. The copy is needed because the pointer is only lent for the call.
    void OnReply(std::uint8_t command, const std::uint8_t* bytes, int size) override {
        m_seen.emplace_back(command, Bytes(bytes, bytes + size));
        m_recorder.RecordReply(command, bytes, static_cast<std::size_t>(size), NowNs());
    }
    // Command and full reply bytes, in order of arrival. Comparing two of these lists therefore
    // checks order and content at once.
    std::vector<std::pair<std::uint8_t, Bytes>> m_seen;

private:
    SessionRecorder& m_recorder;
};

// One tick's requests, in the monitor's order.
void RunTicks(RobotLink& link, int ticks) {
    // One buffer serves every request, each reply overwriting the one before. The tests compare
    // what the observer kept, not what is left here.
    Bytes buffer(kJpegMaxBytes);
    // Each tick makes four requests, so five ticks give 20 replies. The results are dropped here
    // because a failed request shows up later, as a wrong count or a mismatch in the observer's
    // list.
    for (int i = 0; i < ticks; ++i) {
        (void)link.GetJpeg(buffer.data());
        (void)link.GetColorMaps(buffer.data());
        (void)link.RequestRecords(Command::SemData, buffer.data(), kSemDataRecordBytes,
                                  kSemDataMaxRecords);
        (void)link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes);
    }
}

// The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
// After a failed load the caller still gets the source, and the test is already marked as failed.
std::shared_ptr<ReplaySource> LoadReplay(const std::string& path, double speed, bool once) {
    auto replay = std::make_shared<ReplaySource>();
    EXPECT_TRUE(replay->Load(path, {speed, once}));
    return replay;
}

// Records a live simulator, replays the file through a second simulator, and asks the same
// requests in the same order. What the second client sees must equal what the first one saw, the
// hello included.
TEST(RobotSimReplay, ServesARecordedSessionByteForByteInOrder) {
    const std::string path = TempPath("replay-session");
    SessionRecorder recorder;
    ASSERT_TRUE(recorder.Open(path, "127.0.0.1"));
    RecordingObserver observer(recorder);
    {
        // The scope ends the link and the live simulator before the recorder is closed, so no
        // reply can reach the recorder after that.
        RunningSim live = StartSimOnUniqueAddress();
        ASSERT_TRUE(live.Started());
        RobotLink link;
        link.SetReplyObserver(&observer);
        ASSERT_TRUE(link.Open(live.address.data()));
        RunTicks(link, 5);
    }
    // The file has to be closed before it is loaded below; until then it may lack its last
    // records.
    ASSERT_TRUE(recorder.Close());
    const auto recorded = observer.m_seen;
    // 1 + 5 * 4 = 21. This stops the test early if a live request failed, since a short recording
    // could otherwise match an equally short replay.
    ASSERT_EQ(recorded.size(), 1u + 5 * 4) << "the hello, then four replies a tick";

    SimOptions options;
    options.replay = LoadReplay(path, 0, true);  // as fast as asked
    RunningSim replayed = StartSimOnUniqueAddress(options);
    ASSERT_TRUE(replayed.Started());
    // RecordingObserver cannot be built without a recorder, so the replayed run gets one too. Its
    // file is never read.
    SessionRecorder second;
    ASSERT_TRUE(second.Open(TempPath("replay-second"), "127.0.0.1"));
    RecordingObserver again(second);
    RobotLink link;
    link.SetReplyObserver(&again);
    ASSERT_TRUE(link.Open(replayed.address.data()));
    // The same five ticks as in the recording use up every recorded reply, which is what the
    // "played once" checks below rely on.
    RunTicks(link, 5);
    EXPECT_EQ(again.m_seen, recorded);

    // Played once: every command answers "nothing yet" from now on.
    Bytes buffer(kJpegMaxBytes);
    EXPECT_EQ(link.Request(Command::Jpeg, buffer.data(), kJpegMinBytes, kJpegMaxBytes), 0);
    // RunTicks never requests this command, so the recording has no reply for it. The client must
    // still get a valid empty answer and not an error or a wait.
    EXPECT_EQ(link.Request(Command::AudioChunks, buffer.data(), kAudioChunkBytes,
                           kAudioChunkBytes * kAudioMaxChunks),
              0)
        << "a command the session never asked for";
    (void)second.Close();
    std::remove(TempPath("replay-second").c_str());
    std::remove(path.c_str());
}

// A recording of two dictionary replies, a second apart.
std::string TwoRepliesASecondApart() {
    const std::string path = TempPath("replay-paced");
    SessionRecorder recorder;
    EXPECT_TRUE(recorder.Open(path, "127.0.0.1"));
    // Any fixed time will do: replay counts from Restart, so only the distance between recorded
    // times matters.
    const std::uint64_t t0 = 1'700'000'000'000'000'000ull;
    for (std::uint8_t i = 0; i < 2; ++i) {
        // The reply opens with its four-byte length word, low byte first. The braces accept
        // kVoiceDictBytes as a single byte only while it is at most 255.
        Bytes reply = {kVoiceDictBytes, 0, 0, 0};
        // Fills the payload with 1 for the first reply and 2 for the second, so the byte at index
        // 4, just past the length word, tells the tests which reply they got.
        reply.resize(4 + kVoiceDictBytes, static_cast<std::uint8_t>(i + 1));
        recorder.RecordReply(Command::VoiceDict, reply.data(), reply.size(),
                             t0 + i * 1'000'000'000ull);
    }
    EXPECT_TRUE(recorder.Close());
    return path;
}

// Times are passed to Next as arguments, so nothing sleeps and the millisecond limits are exact.
// At speed 1 the replies fall due at 0 and 1000 ms, and in the second round at 1100 and 2100 ms.
TEST(RobotSimReplay, HoldsEachReplyUntilItsTimeAndStartsOverAfterTheLast) {
    const std::string path = TwoRepliesASecondApart();
    auto replay = LoadReplay(path, 1.0, false);
    const Clock::time_point start = Clock::now();
    // Sets the moment that the recording's first reply is lined up with; the times passed to Next
    // below are measured from it.
    replay->Restart(start);
    using std::chrono::milliseconds;

    // A length word of zero with no payload is how the protocol says that there is nothing to
    // deliver yet.
    const Bytes nothingYet(kLengthWordBytes, 0);
    auto first = replay->Next(Command::VoiceDict, start);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at(4), 1);
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(500)), nothingYet);
    // A reply is due at exactly its time, not just after it. This is the last one, so it also ends
    // the first round.
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(1000))->at(4), 2);
    // The next round begins after the last reply plus a short gap.
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(1050)), nothingYet);
    // The gap is 100 ms: the last reply was due at 1000 ms, so the new round starts at 1100 ms
    // with the first reply again.
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(1100))->at(4), 1);
    // The second round keeps the recorded spacing from its own start: 1100 + 1000 = 2100 ms, so
    // one millisecond earlier there is still nothing.
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(2099)), nothingYet);
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(2100))->at(4), 2);

    // Counts what the recording holds, not what was handed out: four replies have been served by
    // now and the count is still 2.
    EXPECT_EQ(replay->Count(Command::VoiceDict), 2u);
    // No value at all, unlike the zero length word above: the caller can tell a command that was
    // never recorded from one whose next reply is not due.
    EXPECT_FALSE(replay->Next(Command::Jpeg, start)) << "nothing recorded for the command";
    std::remove(path.c_str());
}

// At speed 4 the recorded second shrinks to 1000 / 4 = 250 ms, so the second reply is held at 249
// ms and served at 250 ms.
TEST(RobotSimReplay, SpeedScalesThePacing) {
    const std::string path = TwoRepliesASecondApart();
    auto replay = LoadReplay(path, 4.0, false);
    const Clock::time_point start = Clock::now();
    replay->Restart(start);
    (void)replay->Next(Command::VoiceDict, start);
    // A size of just the length word means the "nothing yet" answer; a real reply would carry
    // kVoiceDictBytes more.
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + std::chrono::milliseconds(249))->size(),
              static_cast<std::size_t>(kLengthWordBytes));
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + std::chrono::milliseconds(250))->at(4), 2);
    std::remove(path.c_str());
}

// Covers a sound recording that holds only a log line, and a path that does not exist. Both must
// make Load return false.
TEST(RobotSimReplay, AFileWithoutRepliesIsRefused) {
    const std::string path = TempPath("replay-empty");
    SessionRecorder recorder;
    ASSERT_TRUE(recorder.Open(path, "127.0.0.1"));
    recorder.RecordLogLine("only a line", LogLevel::Info, {}, 1);
    ASSERT_TRUE(recorder.Close());
    ReplaySource replay;
    EXPECT_FALSE(replay.Load(path, {}));
    EXPECT_FALSE(replay.Load("/nonexistent-folder/none.mcap", {}));
    std::remove(path.c_str());
}

// Hostile and damaged files, made byte by byte.

Bytes ContentOf(std::initializer_list<Bytes> parts) {
    Bytes content;
    for (const Bytes& part : parts) {
        content.insert(content.end(), part.begin(), part.end());
    }
    return content;
}

// The topic is what ties a channel to a robot command, so it is built by the recorder's own
// ReplyTopic. Messages then refer to the channel by id alone.
Bytes ReplyChannelRecord(std::uint16_t id, std::uint8_t command) {
    Bytes content;
    McapPut16(content, id);
    McapPut16(content, 0);  // no schema
    McapPutString(content, SessionRecorder::ReplyTopic(command));
    McapPutString(content, "application/octet-stream");
    McapPutStringMap(content, {});
    return McapRecord(McapOp::Channel, content);
}

// After the channel id come the sequence number, left at 0, and the log and publish times, both
// set to timeNs. The rest of the record is the reply as it was received.
Bytes MessageRecord(std::uint16_t channel, std::uint64_t timeNs, const Bytes& data) {
    Bytes content;
    McapPut16(content, channel);
    McapPut32(content, 0);
    McapPut64(content, timeNs);
    McapPut64(content, timeNs);
    content.insert(content.end(), data.begin(), data.end());
    return McapRecord(McapOp::Message, content);
}

// The claimed size and the CRC are taken as given and not worked out from the records, so that a
// caller can make a chunk that lies about itself. A CRC of 0 means that there is none to check.
Bytes ChunkRecord(const std::string& compression, std::uint64_t claimedBytes, std::uint32_t crc,
                  const Bytes& records) {
    Bytes content;
    // The chunk's start and end times stay 0 even when its messages carry other times.
    McapPut64(content, 0);
    McapPut64(content, 0);
    McapPut64(content, claimedBytes);
    McapPut32(content, crc);
    McapPutString(content, compression);
    McapPut64(content, records.size());
    content.insert(content.end(), records.begin(), records.end());
    return McapRecord(McapOp::Chunk, content);
}

// An honest chunk: the records are stored as they are, with their true size and CRC. A refusal of
// a file built with it must come from something else.
Bytes PlainChunk(const Bytes& records) {
    return ChunkRecord("", records.size(), McapCrc32(0, records.data(), records.size()), records);
}

// `bytes` zero bytes (each nine of them an empty record) as one zstd frame, made a mebibyte at
// a time so that the test never holds them.
Bytes ZstdZeros(std::size_t bytes) {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    // One mebibyte of input is fed over and over, so even the 80 MiB case needs little memory
    // here.
    const Bytes zeros(1 << 20, 0);
    Bytes out(ZSTD_CStreamOutSize());
    Bytes frame;
    std::size_t left = bytes;
    while (true) {
        const std::size_t piece = std::min(left, zeros.size());
        left -= piece;
        ZSTD_inBuffer in{zeros.data(), piece, 0};
        // The frame is closed with the last piece. For 0 bytes the first piece is empty and still
        // ends the frame, so the result is a valid empty frame.
        const ZSTD_EndDirective mode = left == 0 ? ZSTD_e_end : ZSTD_e_continue;
        std::size_t remaining = 0;
        do {
            ZSTD_outBuffer output{out.data(), out.size(), 0};
            // The return value is what zstd still has to flush. While ending, the loop runs until
            // that is 0, or the frame would lack its tail; before that it is enough that the piece
            // has been consumed.
            remaining = ZSTD_compressStream2(context, &output, &in, mode);
            frame.insert(frame.end(), out.begin(),
                         out.begin() + static_cast<std::ptrdiff_t>(output.pos));
        } while (mode == ZSTD_e_end ? remaining != 0 : in.pos < in.size);
        if (left == 0) {
            break;
        }
    }
    ZSTD_freeCCtx(context);
    return frame;
}

// Makes a record claim another content length than it has.
void ClaimLength(Bytes& record, std::uint64_t length) {
    // A record is one opcode byte, then a 64-bit little-endian content length, written here as its
    // low half at offset 1 and high half at offset 5. The content itself is left alone.
    WriteLe32(record.data() + 1, static_cast<std::uint32_t>(length));
    WriteLe32(record.data() + 5, static_cast<std::uint32_t>(length >> 32));
}

// A dictionary reply, as the robot sends it.
Bytes DictionaryReply(std::uint8_t fill) {
    Bytes reply = {kVoiceDictBytes, 0, 0, 0};
    reply.resize(4 + kVoiceDictBytes, fill);
    return reply;
}

// A file that opens with a good chunk of two replies, then holds `rest`.
Bytes RecordingThen(const Bytes& rest) {
    Bytes header;
    McapPutString(header, "");
    McapPutString(header, "test");
    // The channel record stands before its messages because a message on an unannounced channel is
    // refused. It also lets `rest` use channel 1 without announcing it again.
    const Bytes good = PlainChunk(ContentOf({ReplyChannelRecord(1, Command::VoiceDict),
                                             MessageRecord(1, 1000, DictionaryReply(1)),
                                             MessageRecord(1, 2000, DictionaryReply(2))}));
    Bytes footer(kMcapFooterContentBytes, 0);
    // Everything around `rest` is in valid MCAP order, from the opening magic to the closing one,
    // so a refusal can only be about `rest`.
    return ContentOf({Bytes(std::begin(kMcapMagic), std::end(kMcapMagic)),
                      McapRecord(McapOp::Header, header), good, rest,
                      McapRecord(McapOp::DataEnd, Bytes(4, 0)), McapRecord(McapOp::Footer, footer),
                      Bytes(std::begin(kMcapMagic), std::end(kMcapMagic))});
}

// Where a hostile file goes: a temporary file, or kept in $KORVA_REPLAY_FILES_DIR to measure
// the program on it by hand.
std::string HostileFilePath(const std::string& name) {
    // When the variable is set the files stay behind, so the test that uses this path checks the
    // same variable before removing it.
    if (const char* folder = std::getenv("KORVA_REPLAY_FILES_DIR")) {
        return std::string(folder) + "/" + name + ".mcap";
    }
    return TempPath("replay-" + name);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are flushed
    // before anything else opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

struct HostileFile {
    const char* name;
    // A function and not the bytes themselves, so that the larger files are only built when their
    // own test runs.
    Bytes (*make)();
    const char* why;  // what the refusal says
};

const HostileFile kHostileFiles[] = {
    {"ChunksClaimingAGibibyteEach",
     [] {
         const Bytes small = ZstdZeros(900);
         Bytes chunks;
         for (int i = 0; i < 4; ++i) {
             // The claim is 2^30 - 1 = 1073741823 bytes, while the frame really holds 900. The
             // refusal has to name the claim, so the claim is judged before anything is
             // decompressed.
             const Bytes chunk = ChunkRecord("zstd", (1ull << 30) - 1, 0, small);
             chunks.insert(chunks.end(), chunk.begin(), chunk.end());
         }
         return RecordingThen(chunks);
     },
     "claims 1073741823 bytes uncompressed, more than the 64 MiB one chunk may hold"},
    {"ChunksClaimingGigabytesInAll",
     [] {
         // Each chunk claims 63 MiB, just under the 64 MiB allowed for one, so only the sum can be
         // refused: eight claim 504 MiB and the ninth brings that to 567, past 512.
         const Bytes chunk = ChunkRecord("zstd", 63 << 20, 0, ZstdZeros(900));
         Bytes chunks;
         for (int i = 0; i < 62; ++i) {
             chunks.insert(chunks.end(), chunk.begin(), chunk.end());
         }
         return RecordingThen(chunks);
     },
     "its records and chunks claim more than 512 MiB in all"},
    {"MillionsOfEmptyRecords",
     [] { return RecordingThen(ChunkRecord("zstd", 63ull << 20, 0, ZstdZeros(63 << 20))); },
     "it holds more than 1000000 records"},
    {"ARecordBiggerThanItsFile",
     [] {
         Bytes record = MessageRecord(1, 3000, DictionaryReply(3));
         // 2^40 = 1099511627776 bytes, in a record that really holds one short reply. Reserving
         // memory for the claim before checking it would ask for a tebibyte.
         ClaimLength(record, 1ull << 40);
         return RecordingThen(record);
     },
     "claims 1099511627776 bytes, more than the 64 MiB one record may hold"},
    {"ARecordBiggerThanItsChunk",
     [] {
         Bytes record = MessageRecord(1, 3000, DictionaryReply(3));
         ClaimLength(record, 1ull << 40);
         // The length is falsified before the chunk is made, so the chunk's size and CRC match the
         // altered bytes and only the record inside is wrong.
         return RecordingThen(PlainChunk(record));
     },
     "runs past the chunk's end"},
    {"AZstdBombPastItsClaim",
     [] { return RecordingThen(ChunkRecord("zstd", 1024, 0, ZstdZeros(80 << 20))); },
     "decompresses to more than the 1024 bytes it claims"},
    {"AChunkShortOfItsClaim",
     [] { return RecordingThen(ChunkRecord("zstd", 10 << 20, 0, ZstdZeros(900))); },
     "decompresses to 900 bytes, not the 10485760 it claims"},
};

// GoogleTest finds this by argument type and prints the name for a parameter; without it a failure
// would show the struct's raw bytes.
void PrintTo(const HostileFile& file, std::ostream* out) {
    *out << file.name;
}

class RobotSimReplayRefuses : public testing::TestWithParam<HostileFile> {};

// Runs robotsim on the file; all it wrote and its exit status (-1 if it had to be stopped).
std::pair<std::string, int> RunReplay(const std::string& path) {
    const RobotSimRun run = RunRobotSim({"--port", "0", "--replay", path});
    // Standard output comes first, so the check that the text starts with the refusal also fails
    // if anything was printed there.
    return {run.out + run.err, run.status};
}

// Each hostile file must end the program itself with status 1 and one line that names the file and
// the reason. A run that had to be stopped gives -1 and fails.
TEST_P(RobotSimReplayRefuses, WithOneLineSayingWhyAndExitOne) {
    const std::string path = HostileFilePath(GetParam().name);
    WriteFile(path, GetParam().make());
    const Clock::time_point start = Clock::now();
    const auto [output, status] = RunReplay(path);
    std::cout << GetParam().name << ": robotsim ended after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
              << " ms\n";
    EXPECT_EQ(status, 1) << output;
    // rfind with position 0 can only match at the very start, which makes this a "starts with"
    // check.
    EXPECT_EQ(output.rfind("robotsim: cannot replay " + path + ": ", 0), 0u) << output;
    EXPECT_NE(output.find(GetParam().why), std::string::npos) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    if (std::getenv("KORVA_REPLAY_FILES_DIR") == nullptr) {
        std::remove(path.c_str());
    }
}

// The suffix names each test after its file. GoogleTest requires these names to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(HostileFiles, RobotSimReplayRefuses, testing::ValuesIn(kHostileFiles),
                         [](const auto& file) { return std::string(file.param.name); });

// Where the first chunk of a file starts: the record after the magic and the header.
std::size_t FirstChunkAt(const Bytes& file) {
    // Walks from record to record by the stated lengths, each step being the prefix plus the
    // content. The prefix must fit before it is read; without any chunk the result lies near or
    // past the end, so callers pass files that have one.
    std::size_t at = sizeof(kMcapMagic);
    while (at + kMcapRecordPrefixBytes <= file.size() && file[at] != McapOp::Chunk) {
        at += kMcapRecordPrefixBytes + ReadLe64(file.data() + at + 1);
    }
    return at;
}

Bytes DemoRecording() {
    // Read from the source tree, so the test does not depend on its working directory. A file that
    // cannot be opened gives empty bytes.
    std::ifstream in(std::string(KORVA_SOURCE_DIR) + "/robotsim/sessions/demo.mcap",
                     std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// A file that is not a recording to replay, made at `path`; the reason robotsim gives for it.
struct UnplayableFile {
    const char* name;
    // The result can differ from the argument: the /dev/null case ignores the path it is offered.
    std::string (*make)(const std::string& path);  // the path to hand robotsim, made ready
    // A function because several reasons quote a byte offset, which is worked out from the same
    // file contents. It gives the start of the reason; more text may follow.
    std::string (*why)();
};

std::string MadeFile(const std::string& path, const Bytes& bytes) {
    WriteFile(path, bytes);
    return path;
}

// A file whose first chunk holds a message on a channel nothing announced.
Bytes MessageBeforeItsChannel() {
    Bytes header;
    McapPutString(header, "");
    McapPutString(header, "test");
    // The chunk has a correct size and CRC, so the missing channel is the only thing to object to
    // in it. The file simply ends after it.
    return ContentOf({Bytes(std::begin(kMcapMagic), std::end(kMcapMagic)),
                      McapRecord(McapOp::Header, header),
                      PlainChunk(MessageRecord(7, 1000, DictionaryReply(1)))});
}

// A file whose first chunk names its compression with a line break and a line of its own.
Bytes CompressionNameBreakingTheLine() {
    Bytes header;
    McapPutString(header, "");
    McapPutString(header, "test");
    const Bytes records = MessageRecord(1, 1000, DictionaryReply(1));
    return ContentOf({Bytes(std::begin(kMcapMagic), std::end(kMcapMagic)),
                      McapRecord(McapOp::Header, header),
                      ChunkRecord("lz4\nrobotsim: fine", records.size(), 0, records)});
}

const UnplayableFile kUnplayableFiles[] = {
    {"Missing", [](const std::string& path) { return path; },
     [] { return std::string("No such file or directory"); }},
    {"AFolder",
     [](const std::string& path) {
         std::filesystem::create_directory(path);
         return path;
     },
     [] { return std::string("Is a directory"); }},
    {"DevNull", [](const std::string&) { return std::string("/dev/null"); },
     [] { return std::string("not a regular file"); }},
    {"AnEmptyFile", [](const std::string& path) { return MadeFile(path, {}); },
     [] { return std::string("it is empty"); }},
    {"AText",
     [](const std::string& path) {
         const std::string text = "recorded replies, honestly\n";
         return MadeFile(path, Bytes(text.begin(), text.end()));
     },
     [] { return std::string("not an MCAP file"); }},
    {"TheMagicAlone",
     [](const std::string& path) {
         return MadeFile(path, Bytes(std::begin(kMcapMagic), std::end(kMcapMagic)));
     },
     [] { return std::string("no header record after the MCAP magic"); }},
    {"AFirstChunkFailingItsCrc",
     [](const std::string& path) {
         Bytes file = RecordingThen({});
         const std::size_t chunk = FirstChunkAt(file);
         // The CRC follows three 8-byte fields, the start time, end time and uncompressed size: 3
         // * 8 = 24. Flipping its bits leaves the records intact, so only the check can fail.
         file[chunk + kMcapRecordPrefixBytes + 24] ^= 0xFF;  // its CRC word
         return MadeFile(path, file);
     },
     [] {
         return "the chunk at byte " + std::to_string(FirstChunkAt(RecordingThen({}))) +
                " fails its CRC check";
     }},
    {"AFirstChunkThatDoesNotDecompress",
     [](const std::string& path) {
         Bytes file = DemoRecording();
         const std::size_t chunk = FirstChunkAt(file);
         // The zstd frame's magic number, just past the chunk's fixed fields and "zstd".
         const std::size_t frame = chunk + kMcapRecordPrefixBytes + 8 + 8 + 8 + 4 + 4 + 4 + 8;
         file[frame] ^= 0xFF;
         return MadeFile(path, file);
     },
     [] {
         return "the chunk at byte " + std::to_string(FirstChunkAt(DemoRecording())) +
                " does not decompress: Unknown frame descriptor";
     }},
    {"AFirstChunkWithBytesFlipped",
     [](const std::string& path) {
         Bytes file = DemoRecording();
         const std::size_t chunk = FirstChunkAt(file);
         const std::size_t length = ReadLe64(file.data() + chunk + 1);
         // Flips 64 bytes from the middle of the chunk's content, well past its fixed fields, so
         // the damage falls in the compressed data and the chunk can still be found.
         for (std::size_t i = length / 2; i < length / 2 + 64; ++i) {
             file[chunk + kMcapRecordPrefixBytes + i] ^= 0x5A;
         }
         return MadeFile(path, file);
     },
     // zstd's own checks or the chunk's CRC find it, whichever comes first.
     [] { return "the chunk at byte " + std::to_string(FirstChunkAt(DemoRecording())); }},
    {"AMessageBeforeItsChannel",
     [](const std::string& path) { return MadeFile(path, MessageBeforeItsChannel()); },
     [] {
         return "a record in the chunk at byte " +
                std::to_string(FirstChunkAt(MessageBeforeItsChannel())) +
                " is a message on channel 7, which no record before it names";
     }},
    {"ACompressionNameThatBreaksTheLine",
     [](const std::string& path) { return MadeFile(path, CompressionNameBreakingTheLine()); },
     [] {
         // The break must come out as the four visible characters \x0a, which keeps the refusal on
         // one line.
         return "the chunk at byte " +
                std::to_string(FirstChunkAt(CompressionNameBreakingTheLine())) +
                " is compressed with 'lz4\\x0arobotsim: fine', which is not read here";
     }},
    {"ARecordingWithoutReplies",
     [](const std::string& path) {
         SessionRecorder recorder;
         EXPECT_TRUE(recorder.Open(path, "127.0.0.1"));
         recorder.RecordLogLine("only a line", LogLevel::Info, {}, 1);
         EXPECT_TRUE(recorder.Close());
         return path;
     },
     [] { return std::string("no recorded replies in it"); }},
};

void PrintTo(const UnplayableFile& file, std::ostream* out) {
    *out << file.name;
}

class RobotSimReplayCannotPlay : public testing::TestWithParam<UnplayableFile> {};

// Unlike RunReplay's callers, this keeps the two output streams apart: the refusal belongs on
// standard error and standard output must stay empty.
TEST_P(RobotSimReplayCannotPlay, SaysWhyAsTheSystemOrTheReaderFoundIt) {
    const std::string made = TempPath("replay-unplayable-" + std::string(GetParam().name));
    const std::string path = GetParam().make(made);
    const RobotSimRun run = RunRobotSim({"--port", "0", "--replay", path});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.rfind("robotsim: cannot replay " + path + ": " + GetParam().why(), 0), 0u)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Both sides are true or both false: only the recording that really has no replies may be
    // described so. A damaged or missing file must not be passed off as an empty one.
    EXPECT_EQ(run.err.find("no recorded replies") != std::string::npos,
              std::string(GetParam().name) == "ARecordingWithoutReplies")
        << run.err;
    EXPECT_EQ(run.out, "");
    // Removes `made` and not `path`, which for one case is /dev/null. It also removes the empty
    // folder, and does nothing where no file was made.
    std::filesystem::remove(made);
}

INSTANTIATE_TEST_SUITE_P(Files, RobotSimReplayCannotPlay, testing::ValuesIn(kUnplayableFiles),
                         [](const auto& file) { return std::string(file.param.name); });

// Loads one sound file under different bounds, to show that a bound is met exactly and that only
// the bound decides.
TEST(RobotSimReplayBounds, TheTotalAndTheRecordCountAreCapsNotGuesses) {
    // Three zstd chunks of 100 dictionary replies each, after the good chunk's two.
    Bytes records;
    for (int i = 0; i < 100; ++i) {
        const Bytes message = MessageRecord(1, static_cast<std::uint64_t>(3000 + i),
                                            DictionaryReply(static_cast<std::uint8_t>(i)));
        records.insert(records.end(), message.begin(), message.end());
    }
    Bytes frame(ZSTD_compressBound(records.size()));
    // The buffer starts at zstd's worst-case size and is then cut to what was really written.
    frame.resize(ZSTD_compress(frame.data(), frame.size(), records.data(), records.size(), 1));
    const Bytes chunk = ChunkRecord("zstd", records.size(), 0, frame);
    const std::string path = TempPath("replay-bounds");
    WriteFile(path, RecordingThen(ContentOf({chunk, chunk, chunk})));

    // The file's records are read once and each chunk is decompressed once.
    const std::uint64_t fileBytes = std::filesystem::file_size(path);
    // The first chunk is stored uncompressed, so its records are already counted in the file's
    // bytes. Only the three zstd chunks add their decompressed size.
    const std::uint64_t everything = fileBytes + 3 * records.size();
    struct Case {
        std::uint64_t totalBytes, records;
        bool loads;
        const char* why;
    };
    // The exact total must load. With one chunk's worth less it must not, and neither with 100
    // records allowed, as the messages alone number 302.
    for (const Case& c : {Case{everything, 400, true, ""},
                          Case{everything - records.size(), 400, false, "claim more than"},
                          Case{everything, 100, false, "more than 100 records"}}) {
        ReplaySource replay;
        // The middle bound of 1 MiB stays out of the way: a chunk here holds 100 messages of less
        // than 300 bytes each.
        const bool loaded = replay.Load(path, {}, {c.totalBytes, 1 << 20, c.records});
        EXPECT_EQ(loaded, c.loads) << c.totalBytes << " bytes, " << c.records << " records";
        EXPECT_NE(replay.LoadError().find(c.why), std::string::npos) << replay.LoadError();
        // 2 + 3 * 100 = 302 replies. A refused file must leave none behind, even though its first
        // chunk was good.
        EXPECT_EQ(replay.Count(Command::VoiceDict), c.loads ? 302u : 0u);
    }
    std::remove(path.c_str());
}

TEST(RobotSimReplayBounds, ARecordingCutShortStillPlaysUpToItsLastChunk) {
    std::ifstream in(std::string(KORVA_SOURCE_DIR) + "/robotsim/sessions/demo.mcap",
                     std::ios::binary);
    const Bytes whole((std::istreambuf_iterator<char>(in)), {});
    // A missing demo file would read as empty bytes; this stops the test here with a clear cause.
    ASSERT_GT(whole.size(), 100'000u);
    ReplaySource full;
    const std::string path = TempPath("replay-cut");
    WriteFile(path, whole);
    // The whole file is loaded before the cut one is written over the same path; its count is the
    // yardstick below.
    ASSERT_TRUE(full.Load(path, {}));
    // Cut inside a chunk a third of the way in, as a killed recording ends.
    WriteFile(path,
              Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 3)));
    ReplaySource cut;
    ASSERT_TRUE(cut.Load(path, {})) << cut.LoadError();
    EXPECT_GT(cut.Count(Command::Yuv10), 0u);
    // Some replies but fewer than in the whole file: the chunks before the cut were kept and the
    // broken one was not made up for.
    EXPECT_LT(cut.Count(Command::Yuv10), full.Count(Command::Yuv10));
    std::remove(path.c_str());
}

}  // namespace
