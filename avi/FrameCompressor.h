#pragma once
// The video compressors a recording can use: full frames (stored as they are) and Motion JPEG.

#include <array>
#include <cstddef>
#include <cstdint>

// What the user (or a headless caller) picked for one recording.
struct CompressorChoice {
    enum class Kind { FullFrames, MotionJpeg } kind = Kind::FullFrames;
    int quality = 75;  // 1..100, Motion JPEG only
};

inline constexpr int kBitmapInfoHeaderBytes = 40;
using BitmapInfoHeader = std::array<std::uint8_t, kBitmapInfoHeaderBytes>;

// Turns one display buffer (width * height * 3 bytes, bottom-up rows of blue, green, red) into
// the bytes of one video chunk. Made for one picture size; reuses its buffers between frames.
class FrameCompressor {
public:
    virtual ~FrameCompressor() = default;

    // The stream's stored format: a BITMAPINFOHEADER describing the compressed frames.
    [[nodiscard]] virtual BitmapInfoHeader Format() const = 0;
    // The stream header's preferred handler (0 for none).
    [[nodiscard]] virtual std::uint32_t Handler() const = 0;
    // The chunk id of the frames in the movie list ('00db' or '00dc').
    [[nodiscard]] virtual std::uint32_t ChunkId() const = 0;
    // Compresses one frame; on success *data and *size describe the result, valid until the
    // next call.
    [[nodiscard]] virtual bool Compress(const std::uint8_t* frame, const std::uint8_t** data,
                                        std::size_t* size) = 0;
};

// The BITMAPINFOHEADER of a bottom-up 24-bit picture with the given compression and image size.
[[nodiscard]] BitmapInfoHeader MakeBitmapInfoHeader(int width, int height,
                                                    std::uint32_t compression,
                                                    std::uint32_t imageBytes);
