#pragma once
// JPEG camera records into a FrameBuffer through libjpeg-turbo.

#include <cstdint>

#include "frames/FrameBuffer.h"

// True when the record decoded with no warning into the frame. Never writes past the frame,
// never ends the program, whatever the bytes.
[[nodiscard]] bool DecodeJpeg(const std::uint8_t* record, int length, FrameBuffer& frame);
