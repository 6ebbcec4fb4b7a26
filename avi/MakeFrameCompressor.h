#pragma once
// The compressor a recording's choice asks for, made for one picture size.

#include <memory>

#include "avi/FrameCompressor.h"

// Null when the size is unusable (not positive, width * 3 not a multiple of 4, or too big).
[[nodiscard]] std::unique_ptr<FrameCompressor> MakeFrameCompressor(const CompressorChoice& choice,
                                                                   int width, int height);
