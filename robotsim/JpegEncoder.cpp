/*
 * Compresses RGB or grey samples into a JPEG stream in memory. EncodeJpeg checks the sizes and
 * owns the output, while Compress drives libjpeg and turns its fatal errors into a false result by
 * a long jump. The picture overload only checks its buffer size and passes on to the other one.
 */
#include "robotsim/JpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

// The library's struct must stay the first member: EscapeOnError casts the pointer to it back to
// the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr library;
    std::jmp_buf escape;
};

// libjpeg does not allow error_exit to return, and its default handler ends the process. The jump
// lands in Compress's setjmp.
[[noreturn]] void EscapeOnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(errors->escape, 1);
}

// libjpeg's default would print to stderr.
void SilenceMessage(j_common_ptr) {}

// Plain C data only between setjmp and longjmp, so that no destructor is skipped.
bool Compress(const std::uint8_t* samples, int width, int height, int components, int quality,
              unsigned char** out, unsigned long* outSize) {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = EscapeOnError;
    errors.library.output_message = SilenceMessage;
    if (setjmp(errors.escape) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // The library allocates the output buffer with malloc and leaves it to the caller to free.
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so it has to be set first; the quality then replaces
    // the default tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Rows are packed without padding: 640 RGB pixels take 1920 bytes.
    const auto rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row pointer is not const, though it only reads the samples.
        JSAMPROW row = const_cast<JSAMPLE*>(samples + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* samples, int width, int height,
                                     int components, int quality) {
    if (samples == nullptr || width <= 0 || height <= 0 || width > 65500 || height > 65500 ||
        (components != 1 && components != 3)) {
        return {};
    }
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool compressed = Compress(samples, width, height, components, quality, &out, &outSize);
    std::vector<std::uint8_t> stream;
    if (compressed && out != nullptr) {
        stream.assign(out, out + outSize);
    }
    std::free(out);
    return stream;
}

std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image, int quality) {
    // The encoder trusts width and height alone, so a shorter buffer would be read past its end.
    if (image.rgb.size() != static_cast<std::size_t>(image.width * image.height * 3)) {
        return {};
    }
    return EncodeJpeg(image.rgb.data(), image.width, image.height, 3, quality);
}
