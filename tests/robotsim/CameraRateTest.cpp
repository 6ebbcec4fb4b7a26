// Guards the simulated camera's rate: a new picture only so many times a second, "nothing
// yet" (length 0) to a request that comes sooner, every request answered at once without a rate.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/RobotSim.h"
#include "robotsim/SimCommandLine.h"
#include "tests/support/TestSupport.h"

namespace {

std::array<std::uint8_t, kJpegMaxBytes> s_reply;

int AskOnce(RobotLink& link, std::uint8_t command) {
    return link.Request(command, s_reply.data(), 0, kJpegMaxBytes);
}

TEST(SimCameraRate, ARequestBeforeTheNextPictureGetsNothingYet) {
    SimOptions options;
    options.cameraFps = 5;  // a picture every 200 ms
    RunningSim sim = StartSimOnEphemeralPort(options);
    ASSERT_TRUE(sim.Started());
    RobotLink link;
    ASSERT_TRUE(link.Connect(sim.address.data(), sim.port));
    for (const std::uint8_t command : {Command::Yuv10, Command::Jpeg}) {
        // The first request may fall just before a picture is due: wait for one.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (AskOnce(link, command) == 0 && std::chrono::steady_clock::now() < bound) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto delivered = std::chrono::steady_clock::now();
        EXPECT_EQ(AskOnce(link, command), 0) << int{command};  // asked again at once
        // The next picture comes, and not before its time.
        int length = 0;
        while ((length = AskOnce(link, command)) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GT(length, 0);
        EXPECT_GE(std::chrono::steady_clock::now() - delivered, std::chrono::milliseconds(150));
    }
}

TEST(SimCameraRate, WithoutARateEveryRequestGetsAPicture) {
    RunningSim sim = StartSimOnEphemeralPort({});
    ASSERT_TRUE(sim.Started());
    RobotLink link;
    ASSERT_TRUE(link.Connect(sim.address.data(), sim.port));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(AskOnce(link, Command::Yuv10), kYuv10RecordBytes);
    }
}

TEST(SimCameraRate, TheCommandLineTakesARateFrom0To1000) {
    SimCommandLine parsed;
    std::string error;
    ASSERT_TRUE(ParseSimCommandLine({"--camera-fps", "25"}, parsed, error)) << error;
    EXPECT_EQ(parsed.options.cameraFps, 25);
    for (const char* bad : {"-1", "1001", "fast"}) {
        SimCommandLine refused;
        EXPECT_FALSE(ParseSimCommandLine({"--camera-fps", bad}, refused, error)) << bad;
    }
    EXPECT_NE(SimUsage().find("--camera-fps N"), std::string::npos);
}

}  // namespace
