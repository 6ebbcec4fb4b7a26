// Guards the simulator's server: every command answered in its window over a real socket,
// requests recorded, queued replies, clients one after another, and a prompt Stop().
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/RobotSim.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// A failed start is only noted here, because gtest's ASSERT macros need a function that returns
// void. Each test therefore asserts Started() again before it uses the simulator, whose pointer is
// null after a failure.
RunningSim StartSim(SimOptions options = {}) {
    RunningSim running = StartSimOnEphemeralPort(std::move(options));
    EXPECT_TRUE(running.Started());
    return running;
}

// Uses Connect with an explicit port, since the system picks a new port for each simulator started
// by StartSim.
bool ConnectTo(RobotLink& link, const RunningSim& running) {
    return link.Connect(running.address.data(), running.port);
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

TEST(RobotSimServe, AnswersEveryCommandInItsWindow) {
    RunningSim running = StartSim();
    ASSERT_TRUE(running.Started());
    RobotLink link;
    ASSERT_TRUE(ConnectTo(link, running));

    HelloReply hello{};
    ASSERT_TRUE(link.Hello(hello));
    EXPECT_TRUE(PassesLinkHelloCheck(hello));
    EXPECT_EQ(link.GetVersion(), 252);

    // One buffer serves all the requests below, so each reply overwrites the one before and must
    // be checked before the next request.
    std::vector<std::uint8_t> buffer(kYuv10RecordBytes);
    EXPECT_TRUE(link.GetYuv(buffer.data()));
    EXPECT_TRUE(link.GetColorMaps(buffer.data()));
    const int jpegLength = link.GetJpeg(buffer.data());
    EXPECT_GE(jpegLength, kJpegMinBytes);
    EXPECT_LE(jpegLength, kJpegMaxBytes);

    // The robot announces its moods at once, so the first event request has records.
    EXPECT_GT(link.RequestRecords(Command::SemData, buffer.data(), kSemDataRecordBytes,
                                  kSemDataMaxRecords),
              0);
    EXPECT_EQ(link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
              kVoiceDictBytes);

    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    // Request gives a length in bytes, unlike RequestRecords, which counts records. The remainder
    // check therefore shows that only whole chunks were sent.
    const int audio = link.Request(Command::AudioChunks, buffer.data(), kAudioChunkBytes,
                                   kAudioChunkBytes * kAudioMaxChunks);
    EXPECT_GT(audio, 0);
    EXPECT_EQ(audio % kAudioChunkBytes, 0);
}

TEST(RobotSimServe, RecordsEveryRequestWithDeviceControlBytes) {
    RunningSim running = StartSim();
    ASSERT_TRUE(running.Started());
    RobotLink link;
    ASSERT_TRUE(ConnectTo(link, running));

    // The first byte is the command and the rest are its parameters, so the simulator should
    // record params of just the last two bytes.
    const std::uint8_t devCtrl[] = {Command::DevCtrl, DevCtrlItem::Shutter, 3};
    ASSERT_TRUE(link.Send(devCtrl, 3));
    ASSERT_TRUE(link.Send(&Command::AudioStart, 1));
    // A byte that is no known command must still be recorded, and must not upset the commands that
    // follow it.
    const std::uint8_t unknown = 0x77;
    ASSERT_TRUE(link.Send(&unknown, 1));
    // Nothing comes back for these three: the hello that follows gets its own reply.
    HelloReply hello{};
    // This also serves as a barrier. One TCP stream keeps its order, so once the reply is here the
    // server has worked through the three earlier commands and Received() can be read without a
    // wait.
    ASSERT_TRUE(link.Hello(hello));

    const auto received = running->Received();
    // Must be an ASSERT, as the lines below index up to received[3].
    ASSERT_EQ(received.size(), 4U);
    EXPECT_EQ(received[0].command, Command::DevCtrl);
    EXPECT_EQ(received[0].params, (std::vector<std::uint8_t>{DevCtrlItem::Shutter, 3}));
    EXPECT_EQ(received[1].command, Command::AudioStart);
    EXPECT_TRUE(received[1].params.empty());
    EXPECT_EQ(received[2].command, 0x77);
    EXPECT_EQ(received[3].command, Command::Hello);
    for (const auto& request : received) {
        // Connections are numbered from 1, not 0.
        EXPECT_EQ(request.connection, 1);
    }
    EXPECT_LE(received[0].at, received[3].at);

    running->ClearReceived();
    EXPECT_TRUE(running->Received().empty());
}

TEST(RobotSimServe, QueuedRepliesComeFirstAndInOrder) {
    RunningSim running = StartSim();
    ASSERT_TRUE(running.Started());
    // 88 bytes are two event records of 44 bytes, filled with ones so that buffer[0] shows the
    // queued payload arrived and not one from the scene.
    running->QueuePayload(Command::SemData, std::vector<std::uint8_t>(88, 1));
    // QueueReply takes the raw bytes of the answer, length word included, where QueuePayload takes
    // only the data. Four zero bytes are a length of 0, so the second request yields 0 records.
    running->QueueReply(Command::SemData, {0, 0, 0, 0});
    RobotLink link;
    ASSERT_TRUE(ConnectTo(link, running));

    std::vector<std::uint8_t> buffer(kSemDataRecordBytes * kSemDataMaxRecords);
    EXPECT_EQ(link.RequestRecords(Command::SemData, buffer.data(), kSemDataRecordBytes, 100), 2);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(link.RequestRecords(Command::SemData, buffer.data(), kSemDataRecordBytes, 100), 0);
    // The queue is used up: the scene answers again.
    EXPECT_GT(link.RequestRecords(Command::SemData, buffer.data(), kSemDataRecordBytes, 100), 0);
}

TEST(RobotSimServe, SetHelloChangesTheNextReply) {
    RunningSim running = StartSim();
    ASSERT_TRUE(running.Started());
    RobotLink link;
    ASSERT_TRUE(ConnectTo(link, running));
    // Set after the client has connected, which shows that the values are looked up when the hello
    // is answered and not when the connection opens.
    running->SetHello(2, 99, 4, 5);
    HelloReply hello{};
    ASSERT_TRUE(link.Hello(hello));
    EXPECT_EQ(hello.major, 2);
    EXPECT_EQ(hello.minor, 99);
    EXPECT_EQ(hello.stickType, 4);
    EXPECT_EQ(hello.language, 5);
}

TEST(RobotSimServe, AnOwnSignatureFailsTheLinkCheck) {
    SimOptions options;
    options.signature = {'W', 'R', 'O', 'N', 'G', 'S', 'G', '\0'};
    RunningSim running = StartSim(options);
    ASSERT_TRUE(running.Started());
    RobotLink link;
    ASSERT_TRUE(ConnectTo(link, running));
    HelloReply hello{};
    // Hello returns false for a foreign signature but still fills in the reply, so the caller can
    // see what was received.
    EXPECT_FALSE(link.Hello(hello));
    EXPECT_EQ(hello.signature[0], 'W');
}

TEST(RobotSimServe, ServesClientsOneAfterAnother) {
    RunningSim running = StartSim();
    ASSERT_TRUE(running.Started());
    for (int client = 1; client <= 3; ++client) {
        RobotLink link;
        ASSERT_TRUE(ConnectTo(link, running));
        EXPECT_EQ(link.GetVersion(), 252);
        // The server handles one client at a time, so this link has to be closed before the next
        // one can get an answer.
        link.Close();
    }
    const auto received = running->Received();
    ASSERT_EQ(received.size(), 3U);
    EXPECT_EQ(received[2].connection, 3);
    EXPECT_EQ(running->ConnectionsServed(), 3);
}

TEST(RobotSimServe, DropClientEndsTheConnectionAndServesTheNext) {
    RunningSim running = StartSim();
    ASSERT_TRUE(running.Started());
    RobotLink first;
    ASSERT_TRUE(ConnectTo(first, running));
    // Connect can succeed while the connection still waits in the listen queue. A full request and
    // reply proves that the server has taken this client, so DropClient has a connection to end.
    ASSERT_EQ(first.GetVersion(), 252);
    running->DropClient();
    std::uint8_t byte = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(first.ReceiveExact(&byte, 1));  // the server closed the stream
    // The bound makes sure the client learns of the close at once, and not after a long wait for
    // data.
    EXPECT_LT(SecondsSince(start), 1.0);

    RobotLink second;
    ASSERT_TRUE(ConnectTo(second, running));
    EXPECT_EQ(second.GetVersion(), 252);
    EXPECT_EQ(running->ConnectionsServed(), 2);
}

TEST(RobotSimServe, StopEndsPromptlyEvenDuringAStall) {
    RunningSim running = StartSim();
    ASSERT_TRUE(running.Started());
    CommandFault stall;
    stall.stallAfterLength = true;
    // Thirty seconds is far beyond the one second allowed below, so the test passes only if Stop()
    // cuts the stall short.
    stall.stallMs = 30000;
    running->SetFault(Command::Yuv10, stall);
    RobotLink link;
    ASSERT_TRUE(ConnectTo(link, running));
    std::vector<std::uint8_t> buffer(kYuv10RecordBytes);
    ASSERT_TRUE(link.Send(&Command::Yuv10, 1));
    std::uint8_t word[4];
    ASSERT_TRUE(link.ReceiveExact(word, 4));  // the length word came, then the stall began

    const auto start = Clock::now();
    running->Stop();
    EXPECT_LT(SecondsSince(start), 1.0);
}

TEST(RobotSimServe, StartFailsWhenTheAddressIsTaken) {
    // Needs the fixed port 21001 because RobotLink::Open takes only an address, hence the unique
    // address and not an ephemeral port.
    RunningSim running = StartSimOnUniqueAddress();
    ASSERT_TRUE(running.Started());
    SimOptions options;
    options.bindAddress = DottedText(running.address);
    options.port = kRobotPort;
    RobotSim second(options);
    // Start must report the taken address by returning false, which StartSimOnUniqueAddress relies
    // on to try another one.
    EXPECT_FALSE(second.Start());
    // And RobotLink::Open reaches the first one on port 21001.
    RobotLink link;
    EXPECT_TRUE(link.Open(running.address.data()));
}
