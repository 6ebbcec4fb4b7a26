#include "avi/MakeFrameCompressor.h"

#include <cstdint>

#include "avi/FullFrameCompressor.h"
#include "avi/MotionJpegCompressor.h"

namespace {

// A frame chunk's size must fit the 32-bit fields of the indexes with room to spare.
constexpr std::int64_t kMaxFrameBytes = std::int64_t{64} << 20;

}  // namespace

std::unique_ptr<FrameCompressor> MakeFrameCompressor(const CompressorChoice& choice, int width,
                                                     int height) {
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
    return nullptr;
}
