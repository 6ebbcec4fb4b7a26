#pragma once
// Frames stored as they come: the display buffer already is a bottom-up 24-bit DIB.

#include "avi/FrameCompressor.h"

class FullFrameCompressor final : public FrameCompressor {
public:
    FullFrameCompressor(int width, int height);

    BitmapInfoHeader Format() const override;
    std::uint32_t Handler() const override { return 0; }
    std::uint32_t ChunkId() const override;
    bool Compress(const std::uint8_t* frame, const std::uint8_t** data, std::size_t* size) override;

private:
    int m_width;
    int m_height;
    std::size_t m_frameBytes;
};
