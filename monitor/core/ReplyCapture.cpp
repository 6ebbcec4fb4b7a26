#include "monitor/core/ReplyCapture.h"

#include <chrono>

ReplyCapture::ReplyCapture(RobotLink& link, bool keep) : m_link(link), m_keep(keep) {
    if (m_keep) {
        m_link.SetReplyObserver(this);
    }
}

ReplyCapture::~ReplyCapture() {
    if (m_keep) {
        m_link.SetReplyObserver(nullptr);
    }
}

void ReplyCapture::OnReply(std::uint8_t command, const std::uint8_t* bytes, int size) {
    CapturedReply reply;
    reply.command = command;
    reply.timeNs = WallClockNs();
    reply.bytes.assign(bytes, bytes + size);
    m_replies.push_back(std::move(reply));
}
