#pragma once
// The robot simulator: the server side of the robot's protocol on a real TCP socket, with a
// synthetic scene, and faults injected on request. Used in-process by tests and by the
// robotsim program for the demo.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "robotsim/ReplaySource.h"

// How the simulator misbehaves for one command code.
// Applied in this order: delay, random bytes, zero replies, length, then the sending faults
// (stall, close). Zero replies and length apply to length-framed commands only (for hello,
// length cuts or pads the raw 12 bytes); random bytes and close apply to every command.
struct CommandFault {
    int zeroReplies = 0;  // answer this many requests with length 0 first; -1: always
    std::optional<std::int32_t> length;  // send this length word instead of the real one
                                         // (payload: the real one cut or padded with filler
                                         // to that many bytes when positive, none otherwise)
    bool stallAfterLength = false;       // send the length word, then nothing for stallMs,
    int stallMs = 3000;                  // then the rest (late bytes for the next exchange)
    int closeAtByte = -1;                // close the connection after at most this many reply
                                         // bytes (the length word counts); -1: never
    bool randomBytes = false;            // answer with 1 to 4096 random bytes instead
    int delayMs = 0;                     // wait this long before answering
};

struct SimOptions {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 21001;       // 0 picks a free port (see RobotSim::Port)
    std::array<char, 8> signature{};  // defaults to the shared server signature
    std::uint8_t major = 2;
    std::uint8_t minor = 52;
    std::uint8_t stickType = 1;
    std::uint8_t language = 0;
    bool wrongYuvTag = false;
    int sequenceGapEvery = 0;  // every N-th event record skips sequenceGapSize numbers
    int sequenceGapSize = 0;
    std::int64_t bytesPerSecond = 0;  // link speed limit for every reply; 0: unlimited
    int cameraFps = 0;  // new pictures a second, "nothing yet" in between; 0: one every request
    std::map<std::uint8_t, CommandFault> faults;
    int eventsPerReply = 0;  // 1 to 100: every event reply carries that many; 0: the scene's pace
    int soundChunksPerReply = 0;  // 1 to 10: every sound reply carries that many; 0: real time
    bool flood = false;           // after a connection's second hello, stream bytes unasked
    std::uint32_t seed = 1;       // the scene and sound are deterministic for one seed
    // Serve this recording's replies instead of the scene's (faults still apply).
    std::shared_ptr<ReplaySource> replay;
    bool quiet = true;  // no log lines on stderr
};

// One request as the simulator received it.
struct ReceivedCommand {
    std::uint8_t command;
    std::vector<std::uint8_t> params;            // the item and value bytes of device control
    int connection;                              // 1 for the first client served, 2 for the next...
    std::chrono::steady_clock::time_point at{};  // when the request's first byte was read
};

// What the simulator has sent since it started, to check a client's own figures against.
struct SimCounts {
    long long pictures = 0;                // camera picture replies (YUV10 or JPEG) with a picture
    std::uint64_t bytesSent = 0;           // every reply byte written to a client
    long long records = 0;                 // event records handed out
    long long skippedSequenceNumbers = 0;  // numbers left out by the sequence-gap option
};

class RobotSim {
public:
    explicit RobotSim(SimOptions options = {});
    ~RobotSim();  // stops
    RobotSim(const RobotSim&) = delete;
    RobotSim& operator=(const RobotSim&) = delete;

    // Binds, listens and serves on a thread of its own; false when it cannot (ErrorText()
    // says why).
    [[nodiscard]] bool Start();
    void Stop();
    [[nodiscard]] std::uint16_t Port() const;
    // Why the last Start failed, as the system words it ("Address already in use"); empty
    // after a good start.
    [[nodiscard]] const std::string& ErrorText() const;

    // Thread-safe changes while running.
    void SetFault(std::uint8_t command, const CommandFault& fault);
    void ClearFaults();
    void SetHello(std::uint8_t major, std::uint8_t minor, std::uint8_t stickType,
                  std::uint8_t language);
    // The next request of this command is answered with exactly these bytes (length word
    // included, nothing added); queued replies are used in order, before faults and scene.
    // Works for every command, also those that normally get no reply. The link-speed limit
    // still applies.
    void QueueReply(std::uint8_t command, std::vector<std::uint8_t> rawReply);
    // Convenience: a length-framed reply carrying this payload.
    void QueuePayload(std::uint8_t command, const std::vector<std::uint8_t>& payload);
    // Queued like QueueReply, but the connection closes after at most closeAtByte of these
    // bytes: a reply of known length cut off anywhere.
    void QueueClosingReply(std::uint8_t command, std::vector<std::uint8_t> rawReply,
                           int closeAtByte);
    // Closes the current client's connection (the next client is then served).
    void DropClient();

    [[nodiscard]] std::vector<ReceivedCommand> Received() const;
    void ClearReceived();
    [[nodiscard]] int ConnectionsServed() const;
    [[nodiscard]] SimCounts Counts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
