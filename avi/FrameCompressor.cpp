/*
 * Lays out the 40-byte bitmap header field by field in little-endian order, so the result does not
 * depend on struct padding or the host.
 */
#include "avi/FrameCompressor.h"

#include "base/LittleEndian.h"

BitmapInfoHeader MakeBitmapInfoHeader(int width, int height, std::uint32_t compression,
                                      std::uint32_t imageBytes) {
    // Zeroed first: bytes 24 to 39 are not written below.
    BitmapInfoHeader header{};
    WriteLe32(&header[0], kBitmapInfoHeaderBytes);
    WriteLe32(&header[4], static_cast<std::uint32_t>(width));
    WriteLe32(&header[8], static_cast<std::uint32_t>(height));  // positive: rows bottom-up
    WriteLe16(&header[12], 1);                                  // planes
    WriteLe16(&header[14], 24);                                 // bits a pixel
    WriteLe32(&header[16], compression);
    WriteLe32(&header[20], imageBytes);
    return header;
}
