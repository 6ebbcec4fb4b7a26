/*
 * Turns a painted picture into JPEG bytes in memory, and JPEG bytes back into samples, both
 * through libjpeg. The encoder asks the picture's paint callback for one pixel at a time, row by
 * row from the top; the decoder reads its rows into one tightly packed buffer. Both use libjpeg's
 * standard error manager, which answers a fatal error by printing a message and ending the
 * process, so neither function reports failure to its caller.
 */
#include "tests/frames/JpegFixture.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

std::vector<std::uint8_t> EncodeJpeg(const JpegPicture& picture) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* output = nullptr;
    unsigned long outputBytes = 0;
    // Given a null pointer and a zero size, the library allocates the buffer itself; it outlives
    // the compressor and has to be freed separately.
    jpeg_mem_dest(&compressor, &output, &outputBytes);
    compressor.image_width = static_cast<JDIMENSION>(picture.width);
    compressor.image_height = static_cast<JDIMENSION>(picture.height);
    compressor.input_components = picture.components;
    compressor.in_color_space = picture.components == 1   ? JCS_GRAYSCALE
                                : picture.components == 4 ? JCS_CMYK
                                                          : JCS_RGB;
    // This reads in_color_space, so that is set first, and it resets the coding fields, so the
    // picture's own choices have to come after it.
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, picture.quality, TRUE);
    if (picture.progressive) {
        jpeg_simple_progression(&compressor);
    }
    compressor.restart_in_rows = picture.restartRows;
    compressor.arith_code = picture.arithmetic ? TRUE : FALSE;
    if (picture.fullChroma) {
        for (int c = 0; c < compressor.num_components; ++c) {
            compressor.comp_info[c].h_samp_factor = 1;
            compressor.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&compressor, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width * picture.components));
    while (compressor.next_scanline < compressor.image_height) {
        const auto y = static_cast<int>(compressor.next_scanline);
        for (int x = 0; x < picture.width; ++x) {
            picture.paint(x, y, row.data() + x * picture.components);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    // outputBytes is final only once jpeg_finish_compress has flushed the destination.
    std::vector<std::uint8_t> jpeg(output, output + outputBytes);
    jpeg_destroy_compress(&compressor);
    std::free(output);
    return jpeg;
}

PlainDecode DecodePlain(const std::vector<std::uint8_t>& jpeg) {
    jpeg_decompress_struct decompressor{};
    jpeg_error_mgr errors{};
    decompressor.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompressor);
    jpeg_mem_src(&decompressor, jpeg.data(), jpeg.size());
    jpeg_read_header(&decompressor, TRUE);
    jpeg_start_decompress(&decompressor);
    PlainDecode result;
    // The output size and component count are settled by jpeg_start_decompress, so they are read
    // after it.
    result.width = static_cast<int>(decompressor.output_width);
    result.height = static_cast<int>(decompressor.output_height);
    result.components = decompressor.output_components;
    const auto rowBytes = static_cast<std::size_t>(result.width * result.components);
    result.samples.resize(rowBytes * static_cast<std::size_t>(result.height));
    while (decompressor.output_scanline < decompressor.output_height) {
        JSAMPROW rows[1] = {result.samples.data() + rowBytes * decompressor.output_scanline};
        jpeg_read_scanlines(&decompressor, rows, 1);
    }
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    return result;
}

void PaintQuadrants(int width, int height, int x, int y, std::uint8_t* rgb) {
    // Halves round down: at width 175, columns 0 to 86 are left and 87 to 174 are right.
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    if (!bottom) {
        rgb[0] = right ? 0 : 255;
        rgb[1] = right ? 255 : 0;
        rgb[2] = 0;
    } else {
        rgb[0] = right ? 255 : 0;
        rgb[1] = right ? 255 : 0;
        rgb[2] = 255;
    }
}
