/*
 * Picks the compressor for a recording and supplies the bitmap header that describes its frames.
 * Full frames are handled here by passing the buffer through, while Motion JPEG is left to its own
 * class. A null result means the size or the kind was refused, so the caller must test it.
 */
#include "camtool/FrameCompressor.h"

#include "camtool/MotionJpegCompressor.h"
#include "camtool/RiffAviFile.h"

namespace {

// A frame chunk's size must fit the 32-bit fields of the indexes with room to spare.
constexpr std::int64_t kMaxFrameBytes = std::int64_t{64} << 20;

// Lowest byte first whatever the machine's own order; bits above 16 are dropped.
void PutLe16(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Frames stored as they come: the display buffer already is a bottom-up 24-bit DIB.
class FullFrameCompressor final : public FrameCompressor {
public:
    FullFrameCompressor(int width, int height)
        : m_width(width),
          m_height(height),
          m_frameBytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {}

    BitmapInfoHeader Format() const override {
        return MakeBitmapInfoHeader(m_width, m_height, 0, static_cast<std::uint32_t>(m_frameBytes));
    }
    std::uint32_t Handler() const override { return 0; }
    std::uint32_t ChunkId() const override { return FourCc("00db"); }
    // No copy is made: data points into the caller's frame and is good only as long as that buffer
    // is unchanged. A null frame gives false.
    bool Compress(const std::uint8_t* frame, const std::uint8_t** data,
                  std::size_t* size) override {
        *data = frame;
        *size = m_frameBytes;
        return frame != nullptr;
    }

private:
    int m_width;
    int m_height;
    std::size_t m_frameBytes;
};

}  // namespace

BitmapInfoHeader MakeBitmapInfoHeader(int width, int height, std::uint32_t compression,
                                      std::uint32_t imageBytes) {
    // Starts all zero, so the fields not written below stay 0.
    BitmapInfoHeader header{};
    PutLe32(&header[0], kBitmapInfoHeaderBytes);
    PutLe32(&header[4], static_cast<std::uint32_t>(width));
    PutLe32(&header[8], static_cast<std::uint32_t>(height));  // positive: rows bottom-up
    PutLe16(&header[12], 1);                                  // planes
    PutLe16(&header[14], 24);                                 // bits a pixel
    PutLe32(&header[16], compression);
    PutLe32(&header[20], imageBytes);
    return header;
}

std::unique_ptr<FrameCompressor> MakeFrameCompressor(const CompressorChoice& choice, int width,
                                                     int height) {
    // A DIB row must fill whole 4-byte units; a width divisible by 4 does so without padding, as 4
    // pixels take 12 bytes. The product is widened first because 40000 x 40000 x 3 would not fit
    // an int; it exceeds the limit and is refused.
    if (width <= 0 || height <= 0 || width % 4 != 0 ||
        std::int64_t{width} * height * 3 > kMaxFrameBytes) {
        return nullptr;
    }
    switch (choice.kind) {
        case CompressorChoice::Kind::FullFrames:
            return std::make_unique<FullFrameCompressor>(width, height);
        case CompressorChoice::Kind::MotionJpeg:
            return MotionJpegCompressor::Make(width, height, choice.quality);
    }
    // Reached only when kind holds a value outside the enumeration.
    return nullptr;
}
