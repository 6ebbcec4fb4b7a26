/*
 * Hands the caller's own frame pointer back without copying, with a size worked out once in the
 * constructor, so the result lasts only as long as the caller's buffer.
 */
#include "avi/FullFrameCompressor.h"

#include "avi/RiffAviFile.h"

FullFrameCompressor::FullFrameCompressor(int width, int height)
    : m_width(width),
      m_height(height),
      m_frameBytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {}

BitmapInfoHeader FullFrameCompressor::Format() const {
    return MakeBitmapInfoHeader(m_width, m_height, 0, static_cast<std::uint32_t>(m_frameBytes));
}

std::uint32_t FullFrameCompressor::ChunkId() const {
    return FourCc("00db");
}

bool FullFrameCompressor::Compress(const std::uint8_t* frame, const std::uint8_t** data,
                                   std::size_t* size) {
    *data = frame;
    *size = m_frameBytes;
    // A null frame fails after both outputs were set.
    return frame != nullptr;
}
