// Guards the simulator's busy and hostile robot: full event replies with consecutive numbers
// and voices among them, sound faster than real time, and a flood after both hellos.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <thread>
#include <vector>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "tests/support/TestSupport.h"

namespace {

// Starts a simulator for each test with one load setting changed and talks to it through a real
// link, checking the replies as a client sees them. Connect fills both members in order, since the
// link needs the address and port of the running simulator. Members are destroyed in reverse
// order, so the link goes away before the simulator it is connected to.
struct Connected {
    RunningSim sim;
    RobotLink link;
};

// Stops at the first step that fails, so the link isn't tried against a simulator that didn't
// start.
bool Connect(Connected& c, const SimOptions& options) {
    c.sim = StartSimOnEphemeralPort(options);
    return c.sim.Started() && c.link.Connect(c.sim.address.data(), c.sim.port);
}

}  // namespace

TEST(BusyRobot, EveryEventReplyCarriesTheAskedNumberOfConsecutiveRecords) {
    SimOptions options;
    options.eventsPerReply = 100;
    Connected c;
    ASSERT_TRUE(Connect(c, options));
    std::vector<std::uint8_t> records(kSemDataRecordBytes * kSemDataMaxRecords);
    // No number seen yet: the first record sets the start, whatever it is. The variable outlives
    // the reply loop, so the numbers must also run on from one reply to the next.
    std::int32_t expected = -1;
    int voices = 0;
    for (int reply = 0; reply < 5; ++reply) {
        ASSERT_EQ(c.link.RequestRecords(Command::SemData, records.data(), kSemDataRecordBytes,
                                        kSemDataMaxRecords),
                  100);
        for (int i = 0; i < 100; ++i) {
            const std::uint8_t* record = records.data() + i * kSemDataRecordBytes;
            const auto sequence = static_cast<std::int32_t>(ReadLe32(record));
            if (expected >= 0) {
                EXPECT_EQ(sequence, expected);
            }
            // Taken from the record just read, so a single jump is reported once and not for every
            // record after it.
            expected = sequence + 1;
            voices += ReadLe32(record + 28) == 0x00010301 ? 1 : 0;
        }
    }
    // A tenth of the 500 records, less 2 for where the pattern happens to start: at least 48.
    EXPECT_GE(voices, 5 * 100 / 10 - 2) << "the voice list must get busy too";
}

TEST(BusyRobot, EverySoundReplyCarriesTheAskedChunksWhateverTheTime) {
    SimOptions options;
    options.soundChunksPerReply = 10;
    Connected c;
    ASSERT_TRUE(Connect(c, options));
    std::vector<std::uint8_t> buffer(kAudioChunkBytes * kAudioMaxChunks);
    for (int reply = 0; reply < 20; ++reply) {  // 6.4 s of sound, asked for at once
        // Asked back to back, so sound paced in real time would soon return less than a full
        // reply.
        ASSERT_EQ(c.link.Request(Command::AudioChunks, buffer.data(), kAudioChunkBytes,
                                 static_cast<int>(buffer.size())),
                  kAudioChunkBytes * kAudioMaxChunks);
    }
}

TEST(BusyRobot, FloodStartsAfterTheSecondHelloAndNeverPauses) {
    SimOptions options;
    options.flood = true;
    Connected c;
    ASSERT_TRUE(Connect(c, options));
    HelloReply reply{};
    ASSERT_TRUE(c.link.Hello(reply)) << "the first hello is answered as usual";
    ASSERT_TRUE(c.link.Hello(reply)) << "and so is the second";
    // Nothing more is asked, yet bytes keep coming: 4 MiB, far beyond any socket buffer.
    std::vector<std::uint8_t> buffer(1 << 20);
    for (int mebibyte = 0; mebibyte < 4; ++mebibyte) {
        // Reads without sending a request. Both hello replies have to be taken off the link first,
        // or they would be counted as flood.
        ASSERT_TRUE(c.link.ReceiveExact(buffer.data(), static_cast<int>(buffer.size())))
            << "after " << mebibyte << " MiB";
    }
}
