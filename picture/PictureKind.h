#pragma once
// Which picture the robot is asked for: raw YUV10 or JPEG. Stored values (profile entries,
// dialog choices) keep their own numbers; they convert at the place that stores them.

#include <cstdint>

enum class PictureKind : std::uint8_t { Yuv10, Jpeg };
