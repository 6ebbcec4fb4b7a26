#pragma once
// One camera picture from the robot, decoded into a frame, and in colour mode the colour map
// fetched right after it: the one fetch both programs use.

#include <cstdint>

#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"
#include "picture/PictureKind.h"

class RobotLink;

enum class PictureFetch : std::uint8_t {
    Picture,       // picture (and map, when asked) are whole
    LinkFailed,    // an exchange failed, or the robot still had nothing after the link's tries
    NotDecodable,  // the JPEG reply arrived whole but does not decode
};

// Requests the picture of that kind and decodes it into picture; with maps, the colour map is
// requested next (not when the picture failed). picture and maps hold partial data after a
// failure. The picture record lives on the stack: a fetch allocates nothing on the heap.
[[nodiscard]] PictureFetch FetchPicture(RobotLink& link, PictureKind kind, FrameBuffer& picture,
                                        ColorDetectMap* maps = nullptr);
