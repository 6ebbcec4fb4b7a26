#pragma once
// The YUV10 decoder's ways of converting a record, all giving exactly the bytes of the
// double-precision colour rule. DecodeYuv10 picks, once, the fastest this processor runs:
// AVX2, else SSSE3, else the table. Declared here so that tests and benchmarks can hold each
// of them against the rule.

#include <cstdint>

#include "frames/FrameBuffer.h"

// Any processor: one look-up per pixel in a table of all 32^3 sample combinations.
void DecodeYuv10ByTable(FrameBuffer& frame, const std::uint8_t* record);

// x86 with SSSE3: 16 pixels at a time in fixed point. False when this processor (or this
// build's target) has no such kernel; DecodeYuv10BySsse3 must then not be called.
[[nodiscard]] bool Yuv10Ssse3KernelAvailable();
void DecodeYuv10BySsse3(FrameBuffer& frame, const std::uint8_t* record);

// x86 with AVX2: the same arithmetic, 32 pixels at a time. Same contract as the SSSE3 pair.
[[nodiscard]] bool Yuv10Avx2KernelAvailable();
void DecodeYuv10ByAvx2(FrameBuffer& frame, const std::uint8_t* record);

// The kernel DecodeYuv10 uses on this processor: "avx2", "ssse3" or "table".
[[nodiscard]] const char* Yuv10ChosenKernelName();
