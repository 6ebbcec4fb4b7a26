#pragma once
// Composing the display buffer from the latest frame: the picture copied row for row to its
// place, then the colour overlay.

#include <cstdint>

struct CameraSetup;
struct LatestFrameSlot;

// Copies rows of 3-byte pixels; the destination advances by strideInPixels * 3 bytes a row.
void CopyPictureRows(std::uint8_t* destination, const std::uint8_t* source, int pixelsPerRow,
                     int rows, int strideInPixels);

// When a frame waits in latest: copies its picture into the display buffer, brings the overlay
// of the colour mode up to date, clears the ready flag and returns true. Otherwise false.
[[nodiscard]] bool ComposeLatestFrame(CameraSetup& setup, LatestFrameSlot& latest);
