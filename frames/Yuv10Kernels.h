#pragma once
// The YUV10 decoder's two ways of converting a record, both giving exactly the bytes of the
// double-precision colour rule. DecodeYuv10 picks the vector one where the processor has it.
// Declared here so that tests can hold each of them against the rule.

#include <cstdint>

#include "frames/FrameBuffer.h"

// Any processor: one look-up per pixel in a table of all 32^3 sample combinations.
void DecodeYuv10ByTable(FrameBuffer& frame, const std::uint8_t* record);

// x86 with SSSE3: 16 pixels at a time in fixed point. False when this processor (or this
// build's target) has no such kernel; DecodeYuv10ByVector must then not be called.
[[nodiscard]] bool Yuv10VectorKernelAvailable();
void DecodeYuv10ByVector(FrameBuffer& frame, const std::uint8_t* record);
