#pragma once
// JPEG camera records into a FrameBuffer through libjpeg-turbo.

#include <cstdint>

#include "frames/FrameBuffer.h"

// True when the record decoded with no warning into the frame. Never writes past the frame,
// never ends the program, whatever the bytes.
//  - A picture up to 176 x 144 lands at the frame's top-left corner, black around it; a grey
//    one as blue = green = red.
//  - A larger picture, a colour space other than RGB or grey, or a stream that is broken or
//    ends early: false, and the frame keeps what it held.
//  - A warning (corrupt but decodable data): the frame is written, and the result is false.
[[nodiscard]] bool DecodeJpeg(const std::uint8_t* record, int length, FrameBuffer& frame);
