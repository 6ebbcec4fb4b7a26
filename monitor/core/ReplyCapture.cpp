/*
 * Registers itself as the link's reply observer for its own lifetime and copies the replies it was
 * asked to keep, in arrival order.
 */
#include "monitor/core/ReplyCapture.h"

#include <chrono>

ReplyCapture::ReplyCapture(RobotLink& link, bool keep, std::uint8_t alwaysKept)
    : m_link(link), m_keep(keep), m_alwaysKept(alwaysKept) {
    if (m_keep || m_alwaysKept != 0) {
        m_link.SetReplyObserver(this);
    }
}

ReplyCapture::~ReplyCapture() {
    // Same condition as in the constructor, so a capture that never registered does not clear the
    // link's observer.
    if (m_keep || m_alwaysKept != 0) {
        m_link.SetReplyObserver(nullptr);
    }
}

void ReplyCapture::OnReply(std::uint8_t command, const std::uint8_t* bytes, int size) {
    if (!m_keep && command != m_alwaysKept) {
        return;
    }
    CapturedReply reply;
    reply.command = command;
    reply.timeNs = WallClockNs();
    // Copied, so the kept reply does not depend on the caller's buffer.
    reply.bytes.assign(bytes, bytes + size);
    m_replies.push_back(std::move(reply));
}
