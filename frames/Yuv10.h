#pragma once
// YUV10 camera records (31,700 bytes, three planes of 5-bit samples) into a FrameBuffer.

#include <cstdint>

#include "frames/FrameBuffer.h"

// Unpacks 8 samples from every 5 bytes, each as (sample << 3); with doubling every sample is
// written twice. Writes ((packedBytes + 4) / 5) * 8 samples (twice that when doubling).
void UnpackPlane(const std::uint8_t* packed, int packedBytes, bool doubling, std::uint8_t* out);

// The record's length and tag have been checked by the link; this cannot fail.
void DecodeYuv10(FrameBuffer& frame, const std::uint8_t* record);
