#pragma once
// Splits what a WebSocket server sent into frames (unmasked, as a server sends them), and says
// whether the bytes read so far end inside a frame: a viewer that cuts its connection then cuts
// it in the middle of a message.

#include <QByteArray>

struct ServerFrame {
    int opcode = 0;  // 1 text, 2 binary, 8 close, 9 ping, 10 pong
    bool final = true;
    QByteArray payload;
};

class ServerFrameReader {
public:
    void Append(const QByteArray& bytes) { m_buffer.append(bytes); }
    // The next whole frame, if one has arrived; false when the buffer holds none (or a frame
    // this reader refuses: a masked one or one claiming more than 1 GiB, see Broken()).
    [[nodiscard]] bool Next(ServerFrame& frame);
    bool MidFrame() const { return !m_buffer.isEmpty(); }
    bool Broken() const { return m_broken; }

private:
    QByteArray m_buffer;
    bool m_broken = false;
};
