// Guards the robot's sound over the link: which chunks of a reply to the audio request are
// handed on and played, and that a closed device asks the robot for nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioChunks.h"
#include "audio/RobotAudio.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/RobotSim.h"
#include "tests/audio/DiskAudioOutput.h"
#include "tests/audio/TestChunks.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<std::uint8_t> LengthWord(std::int32_t length) {
    std::vector<std::uint8_t> word(kLengthWordBytes);
    WriteLe32(word.data(), static_cast<std::uint32_t>(length));
    return word;
}

// A reply as sent: its length word, then the payload.
std::vector<std::uint8_t> Framed(const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> raw = LengthWord(static_cast<std::int32_t>(payload.size()));
    raw.insert(raw.end(), payload.begin(), payload.end());
    return raw;
}

class RobotAudioLink : public ::testing::Test {
protected:
    void SetUp() override {
        m_robot = StartSimOnEphemeralPort();
        ASSERT_TRUE(m_robot.Started());
        ASSERT_TRUE(m_link.Connect(m_robot.address.data(), m_robot.port));
    }
    void TearDown() override { RobotAudio::Close(); }

    // How often the robot has received this command so far. A hello exchange first makes sure
    // it has read everything sent before.
    int TimesReceived(std::uint8_t command) {
        HelloReply reply{};
        EXPECT_TRUE(m_link.Hello(reply));
        const std::vector<ReceivedCommand> received = m_robot->Received();
        return static_cast<int>(
            std::count_if(received.begin(), received.end(),
                          [&](const ReceivedCommand& r) { return r.command == command; }));
    }

    RunningSim m_robot;
    RobotLink m_link;
};

// The player and the recorder both take their sound through this one request.
TEST_F(RobotAudioLink, FetchHandsOnEachWholeChunkInOrderAndNothingOfAnyOtherReply) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> rawReply;  // length word included
        int chunks;
    };
    std::vector<std::uint8_t> threeAndAByte = TestChunks(0, 3);
    threeAndAByte.push_back(0x55);
    const Case cases[] = {
        {"one chunk", Framed(TestChunks(0, 1)), 1},
        {"three chunks", Framed(TestChunks(0, 3)), 3},
        {"ten chunks", Framed(TestChunks(0, 10)), 10},
        {"three chunks and one byte", Framed(threeAndAByte), 0},
        {"less than a chunk", Framed(std::vector<std::uint8_t>(100, 7)), 0},
        {"nothing now", LengthWord(0), 0},
        {"failed request: negative length", LengthWord(-5), 0},
    };
    auto fetch = [this](std::vector<std::uint8_t>& received) {
        return FetchAudioChunks(m_link, [&received](const std::uint8_t* chunk) {
            received.insert(received.end(), chunk, chunk + kAudioChunkBytes);
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_robot->QueueReply(Command::AudioChunks, c.rawReply);
        std::vector<std::uint8_t> received;
        EXPECT_EQ(fetch(received), c.chunks);
        EXPECT_EQ(received, TestChunks(0, c.chunks));

        // Nothing of a dropped reply is left over to spoil the next one.
        m_robot->QueuePayload(Command::AudioChunks, TestChunks(50, 1));
        received.clear();
        EXPECT_EQ(fetch(received), 1);
        EXPECT_EQ(received, TestChunks(50, 1));
    }
}

TEST_F(RobotAudioLink, PollPlaysWholeRepliesOfOneToTenChunksAndDropsAnyOtherWhole) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> rawReply;  // length word included
        int chunksPlayed;
    };
    std::vector<std::uint8_t> twoAndAByte = TestChunks(0, 2);
    twoAndAByte.push_back(0x55);
    const Case cases[] = {
        {"one chunk", Framed(TestChunks(0, 1)), 1},
        {"ten chunks", Framed(TestChunks(0, 10)), 10},
        {"two chunks and one byte", Framed(twoAndAByte), 0},
        {"nothing now", LengthWord(0), 0},
        {"failed request: negative length", LengthWord(-5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskAudioOutput output(c.what);
        output.Select();
        ASSERT_TRUE(RobotAudio::Open());

        m_robot->QueueReply(Command::AudioChunks, c.rawReply);
        RobotAudio::Poll(m_link);
        EXPECT_TRUE(RobotAudio::IsOpen());
        if (c.chunksPlayed == 0) {
            EXPECT_EQ(RobotAudio::QueuedCount(), 0);
        }
        // The device stays usable: the next poll plays its chunk after whatever came before.
        m_robot->QueuePayload(Command::AudioChunks, TestChunks(50, 1));
        RobotAudio::Poll(m_link);
        RobotAudio::Close();

        std::vector<std::uint8_t> expected = TestPcm(0, c.chunksPlayed);
        const std::vector<std::uint8_t> next = TestPcm(50, 1);
        expected.insert(expected.end(), next.begin(), next.end());
        EXPECT_EQ(output.NonSilentBytes(), expected);
    }
}

TEST_F(RobotAudioLink, ClosedDeviceNeitherStartsNorFetchesSound) {
    DiskAudioOutput output;
    output.Select();

    RobotAudio::SendStart(m_link);
    RobotAudio::Poll(m_link);
    EXPECT_EQ(TimesReceived(Command::AudioStart), 0);
    EXPECT_EQ(TimesReceived(Command::AudioChunks), 0);

    // The same calls with the device open do reach the robot.
    ASSERT_TRUE(RobotAudio::Open());
    RobotAudio::SendStart(m_link);
    RobotAudio::Poll(m_link);
    EXPECT_EQ(TimesReceived(Command::AudioStart), 1);
    EXPECT_EQ(TimesReceived(Command::AudioChunks), 1);

    RobotAudio::Close();
    RobotAudio::SendStart(m_link);
    RobotAudio::Poll(m_link);
    EXPECT_EQ(TimesReceived(Command::AudioStart), 1);
    EXPECT_EQ(TimesReceived(Command::AudioChunks), 1);
}

}  // namespace
