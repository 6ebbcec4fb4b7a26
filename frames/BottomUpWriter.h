#pragma once
// The output side of the JPEG decoder: keeps every decoded row in one library virtual array
// and at the end writes the picture into a FrameBuffer as 3-byte blue, green, red pixels,
// bottom-up, 528 bytes a row.
//
// Pictures up to 176 x 144 are accepted. A smaller one sits at the frame's top-left corner
// and everything around it is black, so that whatever draws the frame as 176 x 144 shows it
// the right way up. A grey picture is written with blue = green = red = its sample, so the
// frame holds a true picture rather than one byte a pixel in a 3-byte layout.
//
// The library itself delivers the rows as blue, green, red (its extended output colour
// space; the samples are the ones RGB output gives, in the other order), so a row is stored
// with one copy instead of a pixel-by-pixel swap.

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

#include "frames/FrameBuffer.h"

struct BottomUpWriter {
    void (*startOutput)(j_decompress_ptr, BottomUpWriter*);
    void (*putRows)(j_decompress_ptr, BottomUpWriter*, JDIMENSION rowsSupplied);
    void (*finishOutput)(j_decompress_ptr, BottomUpWriter*);
    JSAMPARRAY rowBuffer;  // one row, handed to jpeg_read_scanlines (see SetUp for its place)
    JDIMENSION bufferHeight;
    jvirt_sarray_ptr wholeImage;  // rowWidth x output height
    JDIMENSION dataWidth;         // bytes of pixels in a row: 3 a pixel
    JDIMENSION rowWidth;          // dataWidth rounded up to a multiple of 4
    JDIMENSION padBytes;
    JDIMENSION currentOutputRow;   // rows stored so far
    std::uint8_t* outputPosition;  // where finishOutput writes next
};

// After jpeg_read_header: checks the output colour space (anything but RGB and grey is fatal
// error 1005), asks for blue, green, red rows, computes the output dimensions and requests
// the pools.
// Returns nullptr, having allocated and written nothing, when the picture is wider or
// taller than the frame.
[[nodiscard]] BottomUpWriter* SetUpBottomUpWriter(j_decompress_ptr decompressor,
                                                  FrameBuffer& frame);
