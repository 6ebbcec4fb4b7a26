#pragma once
// The robot simulator: the server side of the robot's protocol on a real TCP socket, with a
// synthetic scene, and faults injected on request. Used in-process by tests and by the
// robotsim program for the demo.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// How the simulator misbehaves for one command code.
struct CommandFault {
    int zeroReplies = 0;                  // answer this many requests with length 0 first; -1: always
    std::optional<std::int32_t> length;   // send this length word instead of the real one
                                          // (payload: that many filler bytes when positive)
    bool stallAfterLength = false;        // send the length word, then nothing for stallMs
    int stallMs = 3000;
    int closeAtByte = -1;                 // close the connection after this many reply bytes
                                          // (the length word counts); -1: never
    bool randomBytes = false;             // answer with random bytes instead of a reply
    int delayMs = 0;                      // wait this long before answering
};

struct SimOptions {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 21001;  // 0 picks a free port (see RobotSim::Port)
    std::array<char, 8> signature{};  // defaults to the shared server signature
    std::uint8_t major = 2;
    std::uint8_t minor = 52;
    std::uint8_t stickType = 1;
    std::uint8_t language = 0;
    bool wrongYuvTag = false;
    int sequenceGapEvery = 0;    // every N-th event record skips sequenceGapSize numbers
    int sequenceGapSize = 0;
    std::int64_t bytesPerSecond = 0;  // link speed limit for replies; 0: unlimited
    std::map<std::uint8_t, CommandFault> faults;
    std::uint32_t seed = 1;      // the scene and sound are deterministic for one seed
    bool quiet = true;           // no log lines on stderr
};

// One request as the simulator received it.
struct ReceivedCommand {
    std::uint8_t command;
    std::vector<std::uint8_t> params;  // the item and value bytes of device control
    int connection;                    // 1 for the first client served, 2 for the next...
};

class RobotSim {
public:
    explicit RobotSim(SimOptions options = {});
    ~RobotSim();  // stops
    RobotSim(const RobotSim&) = delete;
    RobotSim& operator=(const RobotSim&) = delete;

    // Binds, listens and serves on a thread of its own; false when the address is taken.
    [[nodiscard]] bool Start();
    void Stop();
    [[nodiscard]] std::uint16_t Port() const;

    // Thread-safe changes while running.
    void SetFault(std::uint8_t command, const CommandFault& fault);
    void ClearFaults();
    void SetHello(std::uint8_t major, std::uint8_t minor, std::uint8_t stickType,
                  std::uint8_t language);
    // The next request of this command is answered with exactly these bytes (length word
    // included, nothing added); queued replies are used in order, before faults and scene.
    void QueueReply(std::uint8_t command, std::vector<std::uint8_t> rawReply);
    // Convenience: a length-framed reply carrying this payload.
    void QueuePayload(std::uint8_t command, const std::vector<std::uint8_t>& payload);
    // Closes the current client's connection (the next client is then served).
    void DropClient();

    [[nodiscard]] std::vector<ReceivedCommand> Received() const;
    void ClearReceived();
    [[nodiscard]] int ConnectionsServed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
