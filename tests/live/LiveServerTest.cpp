// Guards the live view's WebSocket server against real sockets on loopback: the handshake and
// greeting, subscribed data and nothing else, which origins get in, the limit on viewers, bad
// viewers ending only themselves, a viewer that stops reading, and viewers that come and go.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWebSocketProtocol>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LiveTestViewers.h"
#include "live/HandshakeHead.h"
#include "live/LiveServer.h"

namespace {

// The raw handshakes further down spell the same name out in their header lines, so a change here
// must be made there too.
const QString kSubprotocol = QStringLiteral("foxglove.websocket.v1");

// Starts a server on a port the system picks, since port 0 asks for any free one, so tests never
// contend for a fixed number; callers read the real one from Port(). The settings come in by value
// because the port is overwritten. A failed Listen() is reported with EXPECT, as ASSERT cannot be
// used in a function that returns a value, and the server is returned all the same.
std::unique_ptr<LiveServer> ListeningServer(LiveServerSettings settings = {}) {
    settings.port = 0;
    auto server = std::make_unique<LiveServer>("Korvalis");
    EXPECT_TRUE(server->Listen(settings)) << server->ErrorText().toStdString();
    return server;
}

// Wraps the text in the shared, read-only form that Publish() of the viewers takes.
std::shared_ptr<const std::string> Payload(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

// Publishes as the session does: encoded only when someone wants it, then sent.
void Publish(LiveServer& server, std::uint32_t channelId, std::uint64_t timeNs,
             const std::string& text) {
    // With nobody subscribed the message is skipped, not kept for later, so a test must wait for
    // the subscription before it publishes or its message is lost.
    if (server.Viewers().Wanted(channelId)) {
        server.Viewers().Publish(channelId, timeNs, Payload(text));
    }
    // Runs even when nothing was published just now, as messages queued earlier may still be
    // waiting to go out.
    server.SendQueued();
}

// A subscription travels over a real socket and counts only once the server has read it, hence the
// wait. It tells that some viewer wants the channel, not which one; where two viewers share a
// channel, Subscribed() asks about one of them.
bool WaitSubscribed(LiveServer& server, std::uint32_t channelId) {
    return WaitFor([&] { return server.Viewers().Wanted(channelId); });
}

std::string Text(const QByteArray& bytes) {
    return bytes.toStdString();
}

// Ids are computed from the topic by the same function the server's code offers, so the tests name
// channels without reading ids out of the advertisement.
const std::uint32_t kLog = LiveChannelId("/events/log");
const std::uint32_t kImage = LiveChannelId("/camera/image");
const std::uint32_t kMoods = LiveChannelId("/moods");

TEST(LiveServerHandshake, AgreesOnTheSubprotocolThenSendsServerInfoThenTheAdvertisement) {
    auto server = ListeningServer();
    // The spy has to be in place before the viewer connects: a QSignalSpy records only what is
    // emitted after it is made, and the first count would be missed.
    QSignalSpy counts(server.get(), &LiveServer::ViewerCountChanged);
    TestViewer viewer(server->Port());
    ASSERT_TRUE(viewer.WaitConnected());
    EXPECT_EQ(viewer.socket.subprotocol(), kSubprotocol);
    ASSERT_TRUE(viewer.WaitTexts(2));
    EXPECT_EQ(viewer.texts[0].toStdString(), ServerInfoText("Korvalis", ""));
    EXPECT_EQ(viewer.texts[1].toStdString(), AdvertiseText(SessionLiveChannels()));
    EXPECT_TRUE(viewer.data.empty());
    EXPECT_EQ(server->ViewerCount(), 1u);
    // ASSERT and not EXPECT, because the next line indexes the first entry and must not run on an
    // empty list.
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts[0][0].toInt(), 1);

    viewer.socket.close();
    // The client's close() only starts the closing handshake. The server's count falls when the
    // close reaches it, so the test waits before it looks for the second signal.
    ASSERT_TRUE(WaitFor([&] { return server->ViewerCount() == 0; }));
    ASSERT_EQ(counts.size(), 2);
    EXPECT_EQ(counts[1][0].toInt(), 0);
}

TEST(LiveServerHandshake, ServesAClientThatAsksForNoSubprotocol) {
    // Scripts and command-line clients often ask for none; Foxglove always asks for it.
    auto server = ListeningServer();
    // The second argument is the origin and the third the subprotocols to ask for; both are empty
    // here.
    TestViewer viewer(server->Port(), {}, {});
    ASSERT_TRUE(viewer.WaitConnected());
    EXPECT_TRUE(viewer.socket.subprotocol().isEmpty());
    ASSERT_TRUE(viewer.WaitTexts(2));
    EXPECT_EQ(viewer.texts[0].toStdString(), ServerInfoText("Korvalis", ""));
}

// The first server stays alive and holds its port, so the second one's Listen() on that number
// meets a real conflict. A server that failed must show no address, and its error must name the
// port so that the user knows which number to change.
TEST(LiveServerHandshake, SaysWhereItListensAndWhyItCannot) {
    auto first = ListeningServer();
    EXPECT_TRUE(first->IsListening());
    EXPECT_NE(first->Port(), 0);
    EXPECT_EQ(first->AddressText(), QStringLiteral("127.0.0.1:%1").arg(first->Port()));

    LiveServer second("Korvalis");
    LiveServerSettings taken;
    taken.port = first->Port();
    EXPECT_FALSE(second.Listen(taken));
    EXPECT_FALSE(second.IsListening());
    EXPECT_TRUE(second.AddressText().isEmpty());
    EXPECT_TRUE(second.ErrorText().contains(QString::number(first->Port())))
        << second.ErrorText().toStdString();
}

// Follows one viewer through subscribe, data, unsubscribe and a second subscription. The ids 7 and
// 8 are the viewer's own choice and differ from the channel ids, so a message labelled with the
// channel's id instead would show up.
TEST(LiveServerData, SendsASubscribedChannelAsMessageDataAndNothingElse) {
    auto server = ListeningServer();
    TestViewer viewer(server->Port());
    ASSERT_TRUE(viewer.WaitTexts(2));
    // Subscribed to nothing, a viewer costs nothing: no channel is wanted.
    EXPECT_FALSE(server->Viewers().Wanted(kLog));
    EXPECT_FALSE(server->Viewers().Wanted(kImage));

    viewer.Subscribe(7, kLog);
    ASSERT_TRUE(WaitSubscribed(*server, kLog));
    EXPECT_FALSE(server->Viewers().Wanted(kImage));
    Publish(*server, kImage, 1, "{\"not\":\"subscribed\"}");
    // A time this large does not fit a double exactly: near 1.7e18 neighbouring doubles lie 256
    // apart. Comparing all the digits therefore shows that the time stays a 64-bit integer all the
    // way to the viewer.
    const std::uint64_t timeNs = 1'765'000'000'123'456'789ull;
    Publish(*server, kLog, timeNs, "{\"message\":\"BALL\"}");
    ASSERT_TRUE(viewer.WaitData(1));

    ReceivedData received;
    ASSERT_TRUE(ParseMessageData(viewer.data[0], received));
    EXPECT_EQ(received.opcode, 1);
    EXPECT_EQ(received.subscriptionId, 7u);
    EXPECT_EQ(received.timeNs, timeNs);
    EXPECT_EQ(Text(received.payload), "{\"message\":\"BALL\"}");

    // After an unsubscribe the channel's messages stop; the next one on another channel shows
    // that nothing came between.
    viewer.socket.sendTextMessage(QStringLiteral(R"({"op":"unsubscribe","subscriptionIds":[7]})"));
    // Without this wait the late line could be published while the server still counts the
    // subscription, and would rightly be sent.
    ASSERT_TRUE(WaitFor([&] { return !server->Viewers().Wanted(kLog); }));
    Publish(*server, kLog, timeNs + 1, "{\"message\":\"late\"}");
    viewer.Subscribe(8, kMoods);
    ASSERT_TRUE(WaitSubscribed(*server, kMoods));
    Publish(*server, kMoods, timeNs + 2, "{\"lines\":[]}");
    // Had the late line gone out, it would be the second data frame and carry id 7 in place of 8.
    ASSERT_TRUE(viewer.WaitData(2));
    ASSERT_TRUE(ParseMessageData(viewer.data[1], received));
    EXPECT_EQ(received.subscriptionId, 8u);
    EXPECT_EQ(Text(received.payload), "{\"lines\":[]}");
    EXPECT_EQ(viewer.texts.size(), 2u) << "no error status for good messages";
}

TEST(LiveServerData, ServesThroughTheViewersTakenBeforeListeningAndAfterAClose) {
    // The session's feed holds on to the viewers from the start.
    LiveServer server("Korvalis");
    // Taken once, before the first Listen(), and used in both rounds. The server must keep this
    // very object through Listen() and Close(); if it made a new one, the reference would dangle
    // and the session's feed with it.
    LiveViewers& viewers = server.Viewers();
    LiveServerSettings settings;
    settings.port = 0;
    // Round 0 covers viewers taken before listening, round 1 the same object after a Close(). Port
    // 0 may give another port each time, so the port is read anew in each round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(server.Listen(settings));
        TestViewer viewer(server.Port());
        ASSERT_TRUE(viewer.WaitTexts(2));
        viewer.Subscribe(1, kLog);
        ASSERT_TRUE(WaitFor([&] { return viewers.Wanted(kLog); }));
        // Published through the reference held from the start, not through the helper, which would
        // ask the server for its viewers again.
        viewers.Publish(kLog, 9, Payload("{\"message\":\"hello\"}"));
        server.SendQueued();
        ASSERT_TRUE(viewer.WaitData(1));
        server.Close();
        ASSERT_TRUE(viewer.WaitClosed());
    }
}

TEST(LiveServerData, AnswersABadSubscriptionWithAnErrorStatusAndKeepsTheViewer) {
    auto server = ListeningServer();
    TestViewer viewer(server->Port());
    ASSERT_TRUE(viewer.WaitTexts(2));
    // The id 9999 is none of the advertised channels, so the server has to answer this request
    // with an error. The third text is that answer, after the server info and the advertisement.
    viewer.Subscribe(1, 9999);
    ASSERT_TRUE(viewer.WaitTexts(3));
    EXPECT_TRUE(viewer.texts[2].contains(QStringLiteral("\"op\":\"status\"")));
    // Level 2 is an error in Foxglove's protocol; the drop warnings tested further down use level
    // 1.
    EXPECT_TRUE(viewer.texts[2].contains(QStringLiteral("\"level\":2")));
    EXPECT_FALSE(viewer.closed);
    EXPECT_EQ(server->ViewerCount(), 1u);
}

// The end of a channel reaches its subscriber as an unadvertise text and takes the subscription
// with it: the channel is no longer wanted although the viewer never unsubscribed.
TEST(LiveServerData, TellsViewersAboutAChannelThatEnds) {
    auto server = ListeningServer();
    TestViewer viewer(server->Port());
    ASSERT_TRUE(viewer.WaitTexts(2));
    viewer.Subscribe(3, kImage);
    ASSERT_TRUE(WaitSubscribed(*server, kImage));
    server->Viewers().EndChannel(kImage);
    server->SendQueued();
    ASSERT_TRUE(viewer.WaitTexts(3));
    EXPECT_EQ(viewer.texts[2].toStdString(), UnadvertiseText({kImage}));
    EXPECT_FALSE(server->Viewers().Wanted(kImage));
}

struct OriginCase {
    const char* origin;  // empty: none sent
    std::vector<std::string> extra;
    bool connects;
};

// Each case gets its own server, so the viewer count and the signals belong to that case alone. A
// refused page must fail before it is a WebSocket at all, which a check for a closed connection
// alone would not prove.
TEST(LiveServerOrigins, RefusesAPageFromAnotherOriginAtTheHandshake) {
    const std::vector<OriginCase> cases = {
        {"", {}, true},
        {"https://app.foxglove.dev", {}, true},
        {"file://", {}, true},
        {"http://localhost:3000", {"http://localhost:3000"}, true},
        {"https://evil.example", {"*"}, true},
        {"https://evil.example", {}, false},
        {"http://localhost:3000", {}, false},
    };
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(std::string("origin \"") + c.origin + "\"");
        LiveServerSettings settings;
        settings.extraOrigins = c.extra;
        auto server = ListeningServer(settings);
        QSignalSpy counts(server.get(), &LiveServer::ViewerCountChanged);
        TestViewer viewer(server->Port(), QString::fromLatin1(c.origin));
        if (c.connects) {
            ASSERT_TRUE(viewer.WaitTexts(2));
            EXPECT_EQ(server->ViewerCount(), 1u);
        } else {
            // This wait ends for a handshake that failed as well as for a connection that was
            // closed, so the next line checks that the viewer never got connected.
            ASSERT_TRUE(viewer.WaitClosed());
            EXPECT_FALSE(viewer.connected);
            EXPECT_EQ(server->ViewerCount(), 0u);
            // No signal at all: a viewer let in and dropped at once would have left two, one up
            // and one down, even though the count ends at 0 either way.
            EXPECT_EQ(counts.size(), 0);
        }
    }
}

// Uses a raw socket to read the HTTP answer itself, which a WebSocket client does not hand over.
// The same server then lets an allowed origin in, so a refusal leaves it serving.
TEST(LiveServerOrigins, AnswersARefusedHandshakeWithForbidden) {
    auto server = ListeningServer();
    QSignalSpy refusals(server.get(), &LiveServer::OriginRefused);
    // Counted before any connection is made, so that objects left over from the refused one show
    // as a difference at the end.
    const qsizetype objectsBefore = server->findChildren<QObject*>().size();
    RawViewer refused(server->Port());
    const QByteArray answer = refused.Handshake(
        "Origin: https://evil.example\r\nSec-WebSocket-Protocol: foxglove.websocket.v1\r\n");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 403")) << answer.toStdString();
    EXPECT_TRUE(refused.WaitDisconnected());
    // The body tells the page's user what lets it in, and it is all there is.
    const QByteArray body = refused.socket.readAll();
    EXPECT_EQ(body.toStdString(), kRefusedOriginBody);
    EXPECT_TRUE(body.contains("--live-origin"));
    EXPECT_TRUE(answer.contains("Content-Length: " + QByteArray::number(body.size()) + "\r\n"))
        << answer.toStdString();
    EXPECT_EQ(server->ViewerCount(), 0u);
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_EQ(refusals[0][0].toString(), QStringLiteral("https://evil.example"));
    // No socket was made for it.
    EXPECT_TRUE(WaitFor([&] {
        // An object given to deleteLater() goes only when its DeferredDelete event is delivered,
        // and processEvents() leaves those events alone. Each try delivers them by hand, or the
        // count might never come down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return server->findChildren<QObject*>().size() == objectsBefore;
    }));

    RawViewer allowed(server->Port());
    const QByteArray welcome = allowed.Handshake(
        "Origin: https://studio.foxglove.dev\r\nSec-WebSocket-Protocol: foxglove.websocket.v1\r\n");
    EXPECT_TRUE(welcome.startsWith("HTTP/1.1 101")) << welcome.toStdString();
    EXPECT_TRUE(welcome.contains("Sec-WebSocket-Protocol: foxglove.websocket.v1\r\n"));
    EXPECT_TRUE(WaitFor([&] { return server->ViewerCount() == 1; }));
    EXPECT_EQ(refusals.size(), 1);
}

// The limit works differently from the origin check: the extra viewer completes its handshake,
// since only a WebSocket can be given a close code and a reason, and is then closed without the
// greeting or a place in the count.
TEST(LiveServerLimit, TurnsAwayTheSeventeenthViewerWithAReasonAndKeepsTheSixteen) {
    auto server = ListeningServer();
    QSignalSpy counts(server.get(), &LiveServer::ViewerCountChanged);
    std::vector<std::unique_ptr<TestViewer>> viewers;
    for (std::size_t i = 0; i < kMaxLiveViewers; ++i) {
        viewers.push_back(std::make_unique<TestViewer>(server->Port()));
        // Waiting for each greeting makes sure this viewer has its place before the next one
        // connects, so it is certain which viewer comes last.
        ASSERT_TRUE(viewers.back()->WaitTexts(2)) << "viewer " << i;
    }
    TestViewer seventeenth(server->Port());
    ASSERT_TRUE(seventeenth.WaitClosed());
    EXPECT_EQ(seventeenth.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_EQ(seventeenth.socket.closeReason(), QString::fromLatin1(kTooManyViewersReason));
    EXPECT_TRUE(seventeenth.texts.empty());
    EXPECT_EQ(server->ViewerCount(), kMaxLiveViewers);
    // One signal for each viewer that got in; the one turned away must not make the count go up
    // and down again.
    EXPECT_EQ(counts.size(), static_cast<int>(kMaxLiveViewers));
    for (const auto& viewer : viewers) {
        EXPECT_FALSE(viewer->closed);
    }

    // One leaves: the next one gets in.
    viewers.front()->socket.close();
    // The place is free only when the server has noticed the close. Connecting earlier could still
    // meet a full server and be turned away.
    ASSERT_TRUE(WaitFor([&] { return server->ViewerCount() == kMaxLiveViewers - 1; }));
    TestViewer next(server->Port());
    ASSERT_TRUE(next.WaitTexts(2));
    EXPECT_EQ(server->ViewerCount(), kMaxLiveViewers);
}

// Listening and the count are checked straight after Close(), with no wait, so both must have
// changed by the time it returns. The viewers learn of it through their sockets and do need a
// wait. The late viewer then tries the old port and must find nobody there.
TEST(LiveServerClose, ClosesEveryViewerAsGoingAwayAndStopsListening) {
    auto server = ListeningServer();
    const quint16 port = server->Port();
    TestViewer a(port);
    TestViewer b(port);
    ASSERT_TRUE(a.WaitTexts(2));
    ASSERT_TRUE(b.WaitTexts(2));
    server->Close();
    EXPECT_FALSE(server->IsListening());
    EXPECT_EQ(server->ViewerCount(), 0u);
    ASSERT_TRUE(a.WaitClosed());
    ASSERT_TRUE(b.WaitClosed());
    EXPECT_EQ(a.socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    TestViewer late(port);
    ASSERT_TRUE(late.WaitClosed());
    EXPECT_FALSE(late.connected);
}

TEST(LiveServerClose, ViewersHearGoingAwayEvenWhenTheServerIsDestroyedRightAfter) {
    // As when Korvalis stops sharing or quits.
    auto server = ListeningServer();
    TestViewer a(server->Port());
    TestViewer b(server->Port());
    ASSERT_TRUE(a.WaitTexts(2));
    ASSERT_TRUE(b.WaitTexts(2));
    server->Close();
    // The test runs no event loop between Close() and this line, so work the server left for a
    // later turn would never happen. The close frames must already be on their way, or the viewers
    // would see a broken connection instead of the going-away code.
    server.reset();
    ASSERT_TRUE(a.WaitClosed());
    ASSERT_TRUE(b.WaitClosed());
    EXPECT_EQ(a.socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    EXPECT_EQ(b.socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
}

// Destroys the server without Close(), while a large message has just been sent. The raw viewer
// answers no close frame, so its connection must end without its help. The test asks only that
// both connections end, not with which code.
TEST(LiveServerClose, EndsEveryConnectionWhenDestroyed) {
    auto server = ListeningServer();
    TestViewer viewer(server->Port());
    ASSERT_TRUE(viewer.WaitTexts(2));
    viewer.Subscribe(1, kImage);
    ASSERT_TRUE(WaitSubscribed(*server, kImage));
    RawViewer stalled(server->Port());
    ASSERT_TRUE(stalled.Handshake().startsWith("HTTP/1.1 101"));
    ASSERT_TRUE(WaitFor([&] { return server->ViewerCount() == 2; }));
    Publish(*server, kImage, 1, std::string(100000, 'p'));
    server.reset();
    EXPECT_TRUE(viewer.WaitClosed());
    EXPECT_TRUE(stalled.WaitDisconnected());
}

// The close code a viewer's frame carries (0 when it is no close frame).
int CloseCodeOf(const RawViewer::Message& message) {
    // Opcode 8 is a close frame. Its code takes the first two payload bytes, and a close frame may
    // come without one, so a shorter payload also gives 0.
    if (message.opcode != 8 || message.payload.size() < 2) {
        return 0;
    }
    // The code is stored high byte first: 1002 comes as 0x03 0xEA, and 3 * 256 + 234 gives 1002.
    // The casts matter where char is signed: 0xEA would widen to -22, and the result would be -22
    // as well.
    return (static_cast<std::uint8_t>(message.payload[0]) << 8) |
           static_cast<std::uint8_t>(message.payload[1]);
}

// What a misbehaving viewer does over a raw socket after its handshake, and the close code the
// server answers with (0: it just goes, having nobody left to tell).
struct Misbehaviour {
    const char* name;
    // Runs after the server has counted the viewer, so what it does meets an established
    // connection.
    std::function<void(RawViewer&)> act;
    int closeCode;
};

// Every case runs next to a bystander on a fresh server. Three things must hold: the bad viewer
// leaves the count, it is told the fitting code, and the bystander still gets a line published
// afterwards.
TEST(LiveServerBadViewers, EachEndsOnlyItsOwnConnectionWithTheFittingCloseCode) {
    // The case that sends pieces holds this by reference, so it has to outlive the list of cases.
    const QByteArray piece(1000, ' ');
    const std::vector<Misbehaviour> cases = {
        {"an oversized text",
         [](RawViewer& r) { r.SendFrame(0x1, QByteArray(kMaxClientTextBytes + 1, ' ')); },
         QWebSocketProtocol::CloseCodeTooMuchData},
        {"a frame announced past the limit",
         [](RawViewer& r) {
             // Announces 70,000 bytes, then sends a few: refused before the rest comes.
             r.socket.write(QByteArray::fromHex("81ff0000000000011170") + "mask" + "abc");
         },
         QWebSocketProtocol::CloseCodeTooMuchData},
        {"a message in pieces past the limit",
         [&piece](RawViewer& r) {
             // Frames within the limit, never finished, together past it.
             r.SendFrame(0x1, piece, false);
             // With the unfinished first frame this makes 71 pieces of 1,000 bytes, 71,000 in all.
             // No frame carries the final mark, so the server must add up the sizes as they come
             // and cannot wait for the end of the message.
             for (int i = 0; i < 70; ++i) {
                 r.SendFrame(0x0, piece, false);
             }
         },
         QWebSocketProtocol::CloseCodeTooMuchData},
        {"a binary message", [](RawViewer& r) { r.SendFrame(0x2, "\x01garbage"); },
         QWebSocketProtocol::CloseCodeDatatypeNotSupported},
        {"a flood of bad texts",
         [](RawViewer& r) {
             // Counting from 0 up to and including the limit plus one sends the limit plus two bad
             // texts, enough to pass the number of errors in a row the server puts up with.
             for (std::size_t i = 0; i <= kMaxClientErrorsInRow + 1; ++i) {
                 r.SendFrame(0x1, R"({"op":"publish"})");
             }
         },
         QWebSocketProtocol::CloseCodePolicyViolated},
        {"a frame with a reserved opcode", [](RawViewer& r) { r.SendFrame(0x3, "garbage"); },
         QWebSocketProtocol::CloseCodeProtocolError},
        {"text that is no UTF-8",
         [](RawViewer& r) { r.SendFrame(0x1, QByteArray("\xff\xfe\xfd", 3)); },
         QWebSocketProtocol::CloseCodeWrongDatatype},
        {"a cut in the middle of a message",
         [](RawViewer& r) {
             // The text stops halfway and is not marked final; abort() then drops the connection
             // with no close frame.
             r.SendFrame(0x1, "{\"op\":\"subscr", false);
             r.socket.abort();
         },
         0},
    };
    for (const Misbehaviour& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = ListeningServer();
        TestViewer bystander(server->Port());
        ASSERT_TRUE(bystander.WaitTexts(2));
        bystander.Subscribe(1, kLog);
        ASSERT_TRUE(WaitSubscribed(*server, kLog));

        RawViewer bad(server->Port());
        const QByteArray answer =
            bad.Handshake("Sec-WebSocket-Protocol: foxglove.websocket.v1\r\n");
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 101")) << answer.toStdString();
        // Both viewers must be counted before the misbehaviour starts. Otherwise the wait for a
        // count of 1 below could be met by the bystander alone, before the bad viewer was even in.
        ASSERT_TRUE(WaitFor([&] { return server->ViewerCount() == 2; }));
        c.act(bad);
        ASSERT_TRUE(WaitFor([&] { return server->ViewerCount() == 1; }));
        if (c.closeCode != 0) {
            int closeCode = 0;
            EXPECT_TRUE(WaitFor([&] {
                const auto& messages = bad.ReadMessages();
                // The greeting comes before the close frame, so the newest message is looked at
                // again on each try until it is a close frame; for any other message CloseCodeOf()
                // gives 0 and the wait goes on.
                closeCode = messages.empty() ? 0 : CloseCodeOf(messages.back());
                return closeCode != 0;
            }));
            EXPECT_EQ(closeCode, c.closeCode);
        }

        Publish(*server, kLog, 5, "{\"message\":\"still here\"}");
        ASSERT_TRUE(bystander.WaitData(1));
        EXPECT_FALSE(bystander.closed);
        EXPECT_EQ(server->ViewerCount(), 1u);
    }
}

// How a viewer sends a frame that is not masked, and what it sent before.
struct UnmaskedCase {
    const char* name;
    // Reaches the server ahead of its 101 answer, when the connection may still be plain HTTP to
    // it.
    QByteArray withHandshake;  // written together with the handshake
    QByteArray afterUpgrade;   // written once the server answered 101
    // Makes the header itself arrive in parts, so the mask bit, which sits in the second byte,
    // comes apart from the opcode.
    bool byteByByte;           // afterUpgrade one byte a write
};

// The WebSocket standard has every client frame masked. The cases vary where the unmasked frame
// stands: first or after good frames, with a short or a long length, whole or in bytes, before or
// after the upgrade. All must end with the same code and reason.
TEST(LiveServerBadViewers, AFrameThatIsNotMaskedClosesTheConnectionAsAProtocolError) {
    // Asks for a channel the bystander does not use. If the server took this text, the channel
    // would turn up as wanted.
    const QByteArray subscribe = R"({"op":"subscribe","subscriptions":[{"id":1,"channelId":)" +
                                 QByteArray::number(kLog) + "}]}";
    // The last two arguments say that the frame is final and that it is not masked; leaving them
    // out gives a final, masked frame.
    const QByteArray unmasked = RawViewer::FrameBytes(0x1, subscribe, true, false);
    const QByteArray masked = RawViewer::FrameBytes(0x1, subscribe);
    const QByteArray longPayload(300, 'x');  // a two-byte length before the missing mask
    const std::vector<UnmaskedCase> cases = {
        {"a text after the handshake", {}, unmasked, false},
        {"a text in the handshake's packet", unmasked, {}, false},
        {"a text after a masked ping, in one write",
         {},
         RawViewer::FrameBytes(0x9, "p") + unmasked,
         false},
        {"a ping, one byte a write", {}, RawViewer::FrameBytes(0x9, "p", true, false), true},
        {"a long binary frame", {}, RawViewer::FrameBytes(0x2, longPayload, true, false), false},
        {"a masked text, then an unmasked one", masked,
         RawViewer::FrameBytes(0x1, "{}", true, false), false},
    };
    for (const UnmaskedCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = ListeningServer();
        TestViewer bystander(server->Port());
        ASSERT_TRUE(bystander.WaitTexts(2));
        bystander.Subscribe(1, kMoods);
        ASSERT_TRUE(WaitSubscribed(*server, kMoods));

        RawViewer bad(server->Port());
        const QByteArray answer = bad.Handshake({}, c.withHandshake);
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 101")) << answer.toStdString();
        if (c.byteByByte) {
            for (const char byte : c.afterUpgrade) {
                bad.socket.write(&byte, 1);
                // Waits until this byte has left Qt's buffer, so that the next one is not joined
                // to it in a single write.
                ASSERT_TRUE(WaitFor([&] { return bad.socket.bytesToWrite() == 0; }));
            }
        } else {
            bad.socket.write(c.afterUpgrade);
        }
        int closeCode = 0;
        QByteArray reason;
        EXPECT_TRUE(WaitFor([&] {
            const auto& messages = bad.ReadMessages();
            // Looks through all messages and not just the newest, since a greeting or the answer
            // to a ping may be among them.
            for (const RawViewer::Message& message : messages) {
                if (message.opcode == 8) {
                    closeCode = CloseCodeOf(message);
                    // The readable reason follows the two bytes of the code.
                    reason = message.payload.mid(2);
                }
            }
            return closeCode != 0;
        }));
        EXPECT_EQ(closeCode, QWebSocketProtocol::CloseCodeProtocolError);
        EXPECT_EQ(reason.toStdString(), kUnmaskedFrameReason);
        // Closed without waiting for its answer, and the unmasked text was never taken.
        EXPECT_TRUE(bad.WaitDisconnected());
        EXPECT_TRUE(WaitFor([&] { return server->ViewerCount() == 1; }));
        // Checked after the viewer has left the count. In the case that starts with a masked
        // subscribe the channel may have been wanted for a moment, but that ends with its viewer.
        EXPECT_FALSE(server->Viewers().Wanted(kLog));

        Publish(*server, kMoods, 5, "{\"lines\":[]}");
        ASSERT_TRUE(bystander.WaitData(1));
        EXPECT_FALSE(bystander.closed);
    }
}

// The counterpart to the test above: well-formed frames must not be refused because of how they
// arrive. One connection meets early frames, a text in two fragments, control frames and single
// bytes, and at last a frame that is too long.
TEST(LiveServerBadViewers, MaskedFramesInAnyPiecesAreTakenWhole) {
    // The check follows the frames, whatever pieces the network cuts them into.
    auto server = ListeningServer();
    const QByteArray subscribe = R"({"op":"subscribe","subscriptions":[{"id":4,"channelId":)" +
                                 QByteArray::number(kLog) + "}]}";
    const QByteArray longText = "[" + QByteArray(70000, ' ') + "]";  // an eight-byte length
    RawViewer viewer(server->Port());
    // A ping and the first text come with the handshake, before the server has upgraded.
    const QByteArray answer = viewer.Handshake(
        "Sec-WebSocket-Protocol: foxglove.websocket.v1\r\n",
        RawViewer::FrameBytes(0x9, "p") + RawViewer::FrameBytes(0x1, R"({"op":"unsubscribe",)"
                                                                     R"("subscriptionIds":[9]})"));
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 101")) << answer.toStdString();
    // The first fragment ends after ten bytes, at {"op":"sub, so neither half is JSON by itself
    // and the subscription can only come from joining them. A pong and a small text follow, to
    // show that the frames after a fragmented one are still told apart.
    const QByteArray frames = RawViewer::FrameBytes(0x1, subscribe.left(10), false) +
                              RawViewer::FrameBytes(0x0, subscribe.mid(10)) +
                              RawViewer::FrameBytes(0xA, "") + RawViewer::FrameBytes(0x1, "{}");
    for (const char byte : frames) {
        viewer.socket.write(&byte, 1);
        ASSERT_TRUE(WaitFor([&] { return viewer.socket.bytesToWrite() == 0; }));
        // Gives the server a turn after each byte, so it really has to go on from a header or a
        // mask it has seen only in part.
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitSubscribed(*server, kLog));
    EXPECT_EQ(server->ViewerCount(), 1u);
    // A masked text too long for the server is refused for its size, not taken for an unmasked one.
    viewer.socket.write(RawViewer::FrameBytes(0x1, longText));
    int closeCode = 0;
    EXPECT_TRUE(WaitFor([&] {
        const auto& messages = viewer.ReadMessages();
        closeCode = messages.empty() ? 0 : CloseCodeOf(messages.back());
        return closeCode != 0;
    }));
    EXPECT_EQ(closeCode, QWebSocketProtocol::CloseCodeTooMuchData);
}

// The slow viewer's id: the last one to join.
ViewerId NewestViewer(LiveServer& server) {
    // Relies on Ids() listing viewers in the order they joined, and gives 0 when there are none.
    // Call it only after the count shows that the wanted viewer is in, or it names the one before.
    const std::vector<ViewerId> ids = server.Viewers().Ids();
    return ids.empty() ? 0 : ids.back();
}

// Asks about one viewer by id. Wanted() would not do in the tests with a good viewer on the same
// channel, as it is true from that viewer alone. A viewer that has gone counts as not subscribed.
bool Subscribed(LiveServer& server, ViewerId id, std::uint32_t channelId) {
    LiveViewer* viewer = server.Viewers().Find(id);
    std::uint32_t subscriptionId = 0;
    return viewer != nullptr && viewer->SubscriptionFor(channelId, subscriptionId);
}

TEST(LiveServerSlowViewer, GetsItsBacklogAsItsSocketDrainsWithoutFurtherCalls) {
    // More than the send window and the socket buffers hold: the rest must follow as the
    // socket writes, not wait for the next tick.
    constexpr int kPictures = 200;
    LiveServerSettings settings;
    // 200 pictures of 64 KiB come to about 12.5 MiB, well under this bound of 32 MiB, so nothing
    // may be dropped and every picture must arrive.
    settings.viewerQueueBytes = 32 * 1024 * 1024;
    auto server = ListeningServer(settings);
    TestViewer viewer(server->Port());
    ASSERT_TRUE(viewer.WaitTexts(2));
    viewer.Subscribe(1, kImage);
    ASSERT_TRUE(WaitSubscribed(*server, kImage));
    const std::string picture(64 * 1024, 'p');
    for (int i = 0; i < kPictures; ++i) {
        // Goes past the helper, which would send after each picture. Here all of them are queued
        // first and SendQueued() is called just once.
        server->Viewers().Publish(kImage, static_cast<std::uint64_t>(i),
                                  Payload(std::to_string(i) + ";" + picture));
    }
    server->SendQueued();
    ASSERT_TRUE(viewer.WaitData(kPictures)) << viewer.data.size() << " pictures";
    for (int i = 0; i < kPictures; ++i) {
        ReceivedData data;
        ASSERT_TRUE(ParseMessageData(viewer.data[static_cast<std::size_t>(i)], data));
        // The semicolon ends the number, so picture 1 cannot pass for picture 17.
        ASSERT_TRUE(data.payload.startsWith(QByteArray::number(i) + ";"));
    }
    EXPECT_EQ(server->Viewers().Find(NewestViewer(*server))->DroppedPictures(), 0u);
}

// The number a drop warning gives, 0 for any other message.
std::uint64_t DroppedInStatus(const QByteArray& text) {
    const std::string message = text.toStdString();
    const std::string head = R"({"op":"status","level":1,"message":")";
    // The text must begin with the warning's head, which is what rfind() from position 0 checks,
    // and must speak of dropped pictures; other warnings count as 0.
    if (message.rfind(head, 0) != 0 || message.find(" pictures dropped") == std::string::npos) {
        return 0;
    }
    // stoull() stops at the first character that is no digit, so "12 pictures dropped" gives 12.
    return std::stoull(message.substr(head.size()));
}

// Fills a viewer that does not read with pictures and log lines, then lets it read and checks the
// books: lines are never dropped, pictures are, and the warnings add up to the drops. The good
// viewer subscribes to the log alone and must notice nothing.
TEST(LiveServerSlowViewer, DropsOnlyItsOwnOldestPicturesAndReportsThem) {
    constexpr std::size_t kQueueBound = 1024 * 1024;
    // Ticks go on until the socket buffers on both sides are full and pictures have been
    // dropped for a while; how much the buffers hold depends on the machine.
    constexpr int kTicksAfterFirstDrop = 200;
    constexpr int kMostTicks = 5000;
    const std::string picture(64 * 1024, 'p');
    LiveServerSettings settings;
    settings.viewerQueueBytes = kQueueBound;
    auto server = ListeningServer(settings);

    TestViewer good(server->Port());
    ASSERT_TRUE(good.WaitTexts(2));
    good.Subscribe(1, kLog);
    ASSERT_TRUE(WaitSubscribed(*server, kLog));

    RawViewer slow(server->Port());
    ASSERT_TRUE(slow.Handshake("Sec-WebSocket-Protocol: foxglove.websocket.v1\r\n")
                    .startsWith("HTTP/1.1 101"));
    ASSERT_TRUE(WaitFor([&] { return server->ViewerCount() == 2; }));
    const ViewerId slowId = NewestViewer(*server);
    slow.SendFrame(0x1, R"({"op":"subscribe","subscriptions":[{"id":1,"channelId":)" +
                            QByteArray::number(kImage) + R"(},{"id":2,"channelId":)" +
                            QByteArray::number(kLog) + "}]}");
    // Once the viewer stops reading, its queue is to hold what the ticks publish, so both
    // subscriptions must be in place first. They travel in one text, and the second of them is the
    // one waited for.
    ASSERT_TRUE(WaitFor([&] { return Subscribed(*server, slowId, kLog); }));
    // From here on the slow viewer reads nothing more from its socket.
    slow.socket.setReadBufferSize(1);

    std::size_t mostQueued = 0;
    int ticks = 0;
    // The value kMostTicks stands for no drop so far.
    int firstDrop = kMostTicks;
    // Before a drop the smaller value is 5000, the hard stop. If the first drop comes at tick 40,
    // the loop ends at 240, so dropping goes on for 200 more ticks.
    while (ticks < std::min(kMostTicks, firstDrop + kTicksAfterFirstDrop)) {
        const auto timeNs = static_cast<std::uint64_t>(ticks);
        Publish(*server, kImage, timeNs, std::to_string(ticks) + picture);
        Publish(*server, kLog, timeNs, "line " + std::to_string(ticks));
        // Looked up anew on each tick and not kept across processEvents(), during which the server
        // may remove a viewer.
        const LiveViewer& slowViewer = *server->Viewers().Find(slowId);
        mostQueued = std::max(mostQueued, slowViewer.QueuedBytes());
        if (firstDrop == kMostTicks && slowViewer.DroppedPictures() > 0) {
            firstDrop = ticks;
        }
        ++ticks;
        QCoreApplication::processEvents();
    }
    const auto tickCount = static_cast<std::size_t>(ticks);
    const std::uint64_t dropped = server->Viewers().Find(slowId)->DroppedPictures();
    EXPECT_GT(dropped, 0u);
    // Log lines stay past the bound; they are a few bytes each.
    EXPECT_LE(mostQueued, kQueueBound + tickCount * 40);

    // The good viewer got every line, in order, while the slow one read nothing.
    ASSERT_TRUE(good.WaitData(tickCount));
    for (std::size_t tick = 0; tick < tickCount; ++tick) {
        ReceivedData line;
        ASSERT_TRUE(ParseMessageData(good.data[tick], line));
        ASSERT_EQ(Text(line.payload), "line " + std::to_string(tick));
    }
    EXPECT_EQ(server->ViewerCount(), 2u);

    // The slow viewer reads again: every line in order, the pictures that were not dropped,
    // and warnings that count exactly the dropped ones.
    slow.socket.setReadBufferSize(0);
    std::vector<std::string> lines;
    std::vector<int> pictures;
    std::uint64_t reported = 0;
    // Kept outside the lambda, because the wait calls it again and again while the list of
    // messages grows; each message is thus counted once.
    std::size_t seen = 0;
    ASSERT_TRUE(WaitFor([&] {
        const auto& messages = slow.ReadMessages();
        for (; seen < messages.size(); ++seen) {
            const RawViewer::Message& message = messages[seen];
            ReceivedData data;
            if (message.opcode == 1) {
                reported += DroppedInStatus(message.payload);
            } else if (message.opcode == 2 && ParseMessageData(message.payload, data)) {
                // Subscription 2 is the log and 1 the pictures, as chosen in the subscribe text
                // above.
                if (data.subscriptionId == 2) {
                    lines.push_back(Text(data.payload));
                } else {
                    // A picture is its tick number followed by the letter p many times over, so
                    // "57pppppp" gives 57. Eight characters are enough, as a tick has at most four
                    // digits.
                    pictures.push_back(std::stoi(Text(data.payload.left(8))));
                }
            }
        }
        // With 240 ticks and 190 drops, for example, this waits for 240 lines, 50 pictures and
        // warnings that add up to 190. Nothing is published any more, so the number of drops read
        // earlier is final.
        return lines.size() == tickCount && pictures.size() + dropped == tickCount &&
               reported == dropped;
    })) << lines.size()
        << " lines, " << pictures.size() << " pictures, " << reported << " reported of " << dropped
        << " dropped";
    for (std::size_t tick = 0; tick < tickCount; ++tick) {
        ASSERT_EQ(lines[tick], "line " + std::to_string(tick));
    }
    // The oldest went first: the pictures that came through are the newest, in order.
    EXPECT_TRUE(std::is_sorted(pictures.begin(), pictures.end()));
    // The newest picture must have come through: dropping takes from the old end of the queue.
    EXPECT_EQ(pictures.back(), ticks - 1);
}

TEST(LiveServerSlowViewer, IsCutOffWhenItPingsWithoutReading) {
    // Every ping is answered by the socket layer unasked: a viewer that pings and never reads
    // would otherwise pile up answers without end.
    auto server = ListeningServer();
    TestViewer bystander(server->Port());
    ASSERT_TRUE(bystander.WaitTexts(2));
    bystander.Subscribe(1, kLog);
    ASSERT_TRUE(WaitSubscribed(*server, kLog));
    RawViewer flooder(server->Port());
    ASSERT_TRUE(flooder.Handshake().startsWith("HTTP/1.1 101"));
    ASSERT_TRUE(WaitFor([&] { return server->ViewerCount() == 2; }));
    flooder.socket.setReadBufferSize(1);

    // 125 bytes is the most a ping may carry, and its answer has to bring the same bytes back, so
    // the unsent answers grow as fast as possible.
    const QByteArray ping(125, 'x');
    // Ends the loop if the server never cuts the viewer off. The room above the server's limit is
    // for the answers that socket buffers take in before any stay unsent.
    constexpr qint64 kMostPingBytes = 4 * kLiveMostUnsentBytes;
    qint64 sent = 0;
    while (server->ViewerCount() == 2 && sent < kMostPingBytes) {
        for (int i = 0; i < 1000; ++i) {
            flooder.SendFrame(0x9, ping);
        }
        // A short masked frame adds 6 bytes, 2 of header and 4 of mask, so each round sends
        // 131,000 bytes.
        sent += 1000 * (ping.size() + 6);
        // Stops at either event, since a connection that was cut may never drain its writes. The
        // result is not needed; the loop's own condition looks at the count again.
        WaitFor([&] { return flooder.socket.bytesToWrite() == 0 || server->ViewerCount() < 2; });
    }
    EXPECT_TRUE(WaitFor([&] { return server->ViewerCount() == 1; })) << sent << " bytes sent";
    // A client that reads nothing notices the end only while it still writes: once it reads
    // again, it finds the connection gone, whenever it stopped writing.
    flooder.socket.setReadBufferSize(0);
    EXPECT_TRUE(flooder.WaitDisconnected());

    Publish(*server, kLog, 1, "{\"message\":\"still here\"}");
    ASSERT_TRUE(bystander.WaitData(1));
    EXPECT_FALSE(bystander.closed);
}

// A viewer that stopped reading while what may not be dropped keeps coming (a sleeping laptop
// with its connection open): once its queue passes twice the bound it is closed, so Korvalis's
// memory stays bounded; the viewer that reads keeps every line.
TEST(LiveServerSlowViewer, IsClosedOnceItsEventsPassTwiceTheBound) {
    constexpr std::size_t kQueueBound = 256 * 1024;
    constexpr int kLines = 1500;
    const std::string line(16 * 1024, 'l');  // 24 MB in all: past what loopback buffers hold
    LiveServerSettings settings;
    // With 256 KiB as the bound, the viewer is to be closed once more than 512 KiB wait for it.
    settings.viewerQueueBytes = kQueueBound;
    auto server = ListeningServer(settings);

    TestViewer good(server->Port());
    ASSERT_TRUE(good.WaitTexts(2));
    good.Subscribe(1, kLog);
    ASSERT_TRUE(WaitSubscribed(*server, kLog));

    RawViewer stopped(server->Port());
    ASSERT_TRUE(stopped.Handshake("Sec-WebSocket-Protocol: foxglove.websocket.v1\r\n")
                    .startsWith("HTTP/1.1 101"));
    ASSERT_TRUE(WaitFor([&] { return server->ViewerCount() == 2; }));
    const ViewerId stoppedId = NewestViewer(*server);
    stopped.SendFrame(0x1, R"({"op":"subscribe","subscriptions":[{"id":2,"channelId":)" +
                               QByteArray::number(kLog) + "}]}");
    ASSERT_TRUE(WaitFor([&] { return Subscribed(*server, stoppedId, kLog); }));
    stopped.socket.setReadBufferSize(1);

    std::size_t mostQueued = 0;
    for (int i = 0; i < kLines; ++i) {
        Publish(*server, kLog, static_cast<std::uint64_t>(i), std::to_string(i) + " " + line);
        // Find() gives null once the viewer has been closed, which happens partway through the
        // loop; the lines after that go to the good viewer alone.
        if (const LiveViewer* viewer = server->Viewers().Find(stoppedId)) {
            mostQueued = std::max(mostQueued, viewer->QueuedBytes());
        }
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(server->Viewers().Find(stoppedId), nullptr) << "never closed";
    // The line that passes the limit is itself in the queue before the viewer is closed, so one
    // line is allowed on top. The 64 bytes cover its number and message header: 524,288 + 16,384 +
    // 64 makes 540,736.
    EXPECT_LE(mostQueued, kViewerQueueCloseFactor * kQueueBound + line.size() + 64);
    EXPECT_EQ(server->ViewerCount(), 1u);

    ASSERT_TRUE(good.WaitData(kLines));
    for (int i = 0; i < kLines; ++i) {
        ReceivedData received;
        ASSERT_TRUE(ParseMessageData(good.data[static_cast<std::size_t>(i)], received));
        ASSERT_EQ(Text(received.payload), std::to_string(i) + " " + line);
    }
    EXPECT_FALSE(good.closed);
}

// Viewers leave in five ways, 40 times each, while a steady one listens. After each departure the
// count must be back at 1, and at the end the server must own exactly as many objects as before.
TEST(LiveServerComings, TwoHundredViewersComeAndGoAndLeaveNothingBehind) {
    auto server = ListeningServer();
    TestViewer steady(server->Port());
    ASSERT_TRUE(steady.WaitTexts(2));
    steady.Subscribe(1, kLog);
    ASSERT_TRUE(WaitSubscribed(*server, kLog));
    // Taken with the steady viewer already in, so its own objects are part of the number to come
    // back to.
    const qsizetype objectsBefore = server->findChildren<QObject*>().size();

    constexpr int kCycles = 200;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        switch (cycle % 5) {
            case 0: {  // a clean close
                TestViewer viewer(server->Port());
                ASSERT_TRUE(viewer.WaitTexts(2));
                viewer.socket.close();
                ASSERT_TRUE(viewer.WaitClosed());
                break;
            }
            case 1: {  // gone while data flows to it
                TestViewer viewer(server->Port());
                ASSERT_TRUE(viewer.WaitTexts(1));
                viewer.Subscribe(1, kLog);
                ASSERT_TRUE(WaitFor([&] { return server->ViewerCount() == 2; }));
                // The steady viewer is on the same channel and gets this long message too, which
                // is why it expects more frames at the end than there are cycles.
                Publish(*server, kLog, 0, std::string(100000, 'x'));
                viewer.socket.abort();
                break;
            }
            case 2: {  // cut in the middle of a message
                RawViewer raw(server->Port());
                ASSERT_TRUE(raw.Handshake().startsWith("HTTP/1.1 101"));
                // The header announces a masked text of 0x0400, or 1,024 bytes, and only six
                // follow, so the server is left waiting for the rest when the connection breaks.
                raw.socket.write(QByteArray::fromHex("81fe0400") + "mask" + "{\"op\":");
                // abort() throws away what has not been written yet, so without the flush the
                // server might see no part of the frame.
                raw.socket.flush();
                raw.socket.abort();
                break;
            }
            case 3: {  // garbage after the handshake
                RawViewer raw(server->Port());
                ASSERT_TRUE(raw.Handshake().startsWith("HTTP/1.1 101"));
                // A first byte of 0xff sets all three reserved bits and a reserved opcode, which
                // no valid frame does here, so the server has to end the connection itself.
                raw.socket.write(QByteArray(16, '\xff'));
                ASSERT_TRUE(raw.WaitDisconnected());
                break;
            }
            default: {  // cut in the middle of the handshake
                RawViewer raw(server->Port());
                ASSERT_TRUE(
                    WaitFor([&] { return raw.socket.state() == QAbstractSocket::ConnectedState; }));
                // The request breaks off inside a header name and the upgrade never happens, so
                // this client must not appear in the count.
                raw.socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgr");
                raw.socket.flush();
                raw.socket.abort();
                break;
            }
        }
        ASSERT_TRUE(WaitFor([&] { return server->ViewerCount() == 1; }));
        Publish(*server, kLog, static_cast<std::uint64_t>(cycle), "line " + std::to_string(cycle));
    }

    // Every socket of the viewers that left is deleted; the steady one heard every line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return server->findChildren<QObject*>().size() == objectsBefore;
    })) << server->findChildren<QObject*>().size()
        << " objects, " << objectsBefore << " before";
    // Each line, and the long message of each viewer that left while it flowed.
    ASSERT_TRUE(steady.WaitData(kCycles + kCycles / 5));
    std::size_t next = 0;
    for (const QByteArray& frame : steady.data) {
        ReceivedData line;
        ASSERT_TRUE(ParseMessageData(frame, line));
        if (line.payload.startsWith("line ")) {
            // The counter moves on with each short line, so a line that is missing, doubled or out
            // of order breaks the match. The long messages consist of the letter x and are passed
            // over.
            EXPECT_EQ(Text(line.payload), "line " + std::to_string(next++));
        }
    }
    EXPECT_EQ(next, static_cast<std::size_t>(kCycles));
    EXPECT_FALSE(steady.closed);
}

}  // namespace
