// Guards what the link reports about a failed exchange: the reason, and whether the robot
// closed the stream (after which every exchange on that socket fails).
#include <gtest/gtest.h>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "tests/link/LinkFixture.h"

using namespace linktest;

TEST(RobotLinkFailure, EachFailedExchangeSaysWhyAndAGoodOneLeavesTheReasonStanding) {
    struct Case {
        const char* what;
        CommandFault fault;
        LinkFailure failure;
        bool peerClosed;
        bool nextIsGood;  // a stall's late bytes may still spoil the next exchange
    };
    CommandFault closeMidReply;
    // Byte 10 lies past the four-byte length word and short of the end of the 80-byte dictionary,
    // so the link is already reading the payload when the stream ends.
    closeMidReply.closeAtByte = 10;
    CommandFault negativeLength;
    negativeLength.length = -5;
    CommandFault stall;
    stall.stallAfterLength = true;
    // Longer than the link's time-out of 1 to 2 seconds, so the payload cannot come in time.
    stall.stallMs = 2500;
    const Case cases[] = {
        {"a length outside the window", negativeLength, LinkFailure::BadLength, false, true},
        {"a stall after the length word", stall, LinkFailure::TimedOut, false, false},
        {"a close in the middle of the reply", closeMidReply, LinkFailure::Closed, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectedSim s;
        ASSERT_TRUE(s.ready);
        EXPECT_EQ(s.link.LastFailure(), LinkFailure::None);
        std::uint8_t dictionary[kVoiceDictBytes];
        s.sim.SetFault(Command::VoiceDict, c.fault);
        EXPECT_EQ(s.link.Request(Command::VoiceDict, dictionary, kVoiceDictBytes, kVoiceDictBytes),
                  -1);
        EXPECT_EQ(s.link.LastFailure(), c.failure);
        EXPECT_EQ(s.link.PeerClosed(), c.peerClosed);
        EXPECT_TRUE(s.link.IsOpen());  // the link never closes itself
        // After a stall the late payload can still arrive, and after a close the stream is gone,
        // so just the refused length is followed by a good exchange.
        if (!c.nextIsGood) {
            continue;
        }
        s.sim.ClearFaults();
        EXPECT_EQ(s.link.Request(Command::VoiceDict, dictionary, kVoiceDictBytes, kVoiceDictBytes),
                  kVoiceDictBytes);
        // Success does not reset the reason, so a caller has to look at the return value first:
        // here 80 comes back while BadLength still stands.
        EXPECT_EQ(s.link.LastFailure(), c.failure);
    }
}

TEST(RobotLinkFailure, ANewConnectionClearsTheReasonAndTheClosedStream) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    CommandFault close;
    // Closes before the first byte of the reply, so not even a length word comes.
    close.closeAtByte = 0;
    s.sim.SetFault(Command::VoiceDict, close);
    std::uint8_t dictionary[kVoiceDictBytes];
    EXPECT_EQ(s.link.Request(Command::VoiceDict, dictionary, kVoiceDictBytes, kVoiceDictBytes), -1);
    EXPECT_TRUE(s.link.PeerClosed());
    s.sim.ClearFaults();
    // Connects again without a Close first; the simulator is still listening on the same port.
    ASSERT_TRUE(s.link.Connect(kLocalhost, s.sim.Port()));
    EXPECT_FALSE(s.link.PeerClosed());
    EXPECT_EQ(s.link.LastFailure(), LinkFailure::None);
}
