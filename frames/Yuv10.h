#pragma once
// YUV10 camera records (31,700 bytes, three planes of 5-bit samples) into a FrameBuffer.

#include <array>
#include <cstdint>

#include "frames/FrameBuffer.h"

// Record layout, byte offsets: tag word, 16 unread bytes, then the Y plane (176 x 144
// samples) and the Cb and Cr planes (88 x 144 samples each). Samples are packed 8 to every
// 5 bytes, least significant bits first; rows start on group boundaries.
inline constexpr int kYuv10Bytes = 31700;
inline constexpr int kYuv10YOffset = 20;
inline constexpr int kYuv10YBytes = 15840;
inline constexpr int kYuv10CbOffset = 15860;
inline constexpr int kYuv10CrOffset = 23780;
inline constexpr int kYuv10ChromaBytes = 7920;
inline constexpr int kYuv10ChromaWidth = kFrameWidth / 2;  // samples a chroma row
// Pixels of the picture's bottom row, from the left, that the decoder always blanks.
inline constexpr int kYuv10BlankedPixels = 16;

using Yuv10Record = std::array<std::uint8_t, kYuv10Bytes>;

// Unpacks 8 samples from every 5 bytes, each as (sample << 3); with doubling every sample is
// written twice. Writes ((packedBytes + 4) / 5) * 8 samples (twice that when doubling).
// A last group shorter than 5 bytes reads only the bytes there are, the rest as zero bits.
void UnpackPlane(const std::uint8_t* packed, int packedBytes, bool doubling, std::uint8_t* out);

// The record's length and tag have been checked by the link; this cannot fail.
void DecodeYuv10(FrameBuffer& frame, const std::uint8_t* record);
