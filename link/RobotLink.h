#pragma once
// The client end of one TCP connection to the robot-side server: blocking exchanges with
// short fixed time-outs, run inline on the caller's thread. Callers own every buffer.

#include <cstddef>
#include <cstdint>

#include "link/HelloReply.h"
#include "link/LinkFailure.h"
#include "link/SocketIo.h"

// Sees every complete reply as it arrived: the length word and payload (a "nothing yet" reply
// is its length word alone), or the hello's 12 bytes. Called on the thread of the exchange.
class ReplyObserver {
public:
    virtual ~ReplyObserver() = default;
    virtual void OnReply(std::uint8_t command, const std::uint8_t* bytes, int size) = 0;
};

class RobotLink {
public:
    RobotLink() = default;
    ~RobotLink();
    RobotLink(const RobotLink&) = delete;
    RobotLink& operator=(const RobotLink&) = delete;

    // TCP connect to address (4 bytes, dotted order) and port. An open link is closed first.
    [[nodiscard]] bool Connect(const std::uint8_t address[4], std::uint16_t port);
    // Connect to port 21001 and pass the hello check; a false result leaves the link closed.
    [[nodiscard]] bool Open(const std::uint8_t address[4]);
    [[nodiscard]] bool IsOpen() const { return m_socket != kInvalidSocket; }
    void Close();
    // From another thread while an exchange may run on this link, never while it is opened or
    // closed: the running exchange and every later one fail at once, until Close.
    void Interrupt();
    // Takes over an already connected stream socket (a socketpair end in the link's fuzz
    // target), closing any open one first; the link closes it in turn.
    void AdoptSocketForTesting(int fd);

    // Throws away the bytes waiting, so a refused or late reply never leaks into the next
    // exchange: all that waits when it starts, and what arrives meanwhile up to kDrainMaxBytes
    // in all, so that it ends even when the robot never stops sending.
    void Drain();
    static constexpr std::size_t kDrainMaxBytes = 4 * 1024 * 1024;
    [[nodiscard]] bool Send(const void* bytes, int length);
    // All of length bytes, or false once the whole-second clock has moved on by more than 1
    // since the call began, or at once when the server closes the stream.
    [[nodiscard]] bool ReceiveExact(void* buffer, int length);
    // Replies up to this long are read with their length word in one receive when they are
    // there whole (a tick's records, moods and dictionary; not pictures).
    static constexpr int kStagedPayloadBytes = 2048;

    // Reply length, 0 when the server has nothing now, -1 on failure or a length outside
    // [minLength, maxLength].
    [[nodiscard]] int Request(std::uint8_t command, void* buffer, int minLength, int maxLength);
    // Up to 11 tries, 10 ms apart, while the server answers "nothing yet".
    [[nodiscard]] bool RequestFixed(std::uint8_t command, void* buffer, int length);
    // Number of whole records, 0 for nothing, -1 on failure or a partial record.
    [[nodiscard]] int RequestRecords(std::uint8_t command, void* buffer, int recordSize,
                                     int maxRecords);

    [[nodiscard]] bool GetYuv(std::uint8_t* buffer);        // 31700 bytes
    [[nodiscard]] bool GetColorMaps(std::uint8_t* buffer);  // 6336 bytes
    [[nodiscard]] int GetJpeg(std::uint8_t* buffer);        // 32000 bytes; length or -1

    [[nodiscard]] bool Hello(HelloReply& reply);
    // major * 100 + minor, or -1.
    [[nodiscard]] int GetVersion();

    // A session recording watches the replies; null stops it. The link does not own it.
    void SetReplyObserver(ReplyObserver* observer) { m_replyObserver = observer; }
    // Why the last operation that failed did so; the failure stays until another replaces it.
    [[nodiscard]] LinkFailure LastFailure() const { return m_lastFailure; }
    // The robot closed or reset the connection since the link was made: every later exchange
    // on this socket fails.
    [[nodiscard]] bool PeerClosed() const { return m_peerClosed; }
    // The last hello reply received whole (zeros before the first), for telling the user which
    // version a refused robot runs.
    [[nodiscard]] const HelloReply& LastHello() const { return m_lastHello; }

    // Every payload and length byte received since the link was made (for transfer rates).
    [[nodiscard]] std::uint64_t BytesReceived() const { return m_bytesReceived; }

private:
    // At least atLeast bytes and as many more as are there, up to capacity; -1 on the
    // failures of ReceiveExact. Only the first `countable` bytes count as received.
    [[nodiscard]] int ReceiveAtLeast(void* buffer, int capacity, int atLeast, int countable);
    // The hello exchange both stages share: 12 raw bytes, unchecked.
    [[nodiscard]] bool ExchangeHello(HelloReply& reply);
    void ReportReply(std::uint8_t command, const std::uint8_t* word, const void* payload,
                     int length) const;
    bool Fail(LinkFailure failure) {
        m_lastFailure = failure;
        return false;
    }

    int m_socket = kInvalidSocket;
    std::uint64_t m_bytesReceived = 0;
    LinkFailure m_lastFailure = LinkFailure::None;
    bool m_peerClosed = false;
    HelloReply m_lastHello{};
    ReplyObserver* m_replyObserver = nullptr;
};
