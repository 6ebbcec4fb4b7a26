#include "frames/JpegDecoder.h"

#include "frames/BottomUpWriter.h"
#include "frames/JpegErrors.h"
#include "frames/MemorySource.h"

namespace {

// Everything between reading the header and finishing; false when the picture does not fit
// the frame or the library stops returning rows. Fatal errors leave through the error
// manager's jump instead of returning.
bool DecodeInto(j_decompress_ptr decompressor, FrameBuffer& frame) {
    jpeg_read_header(decompressor, TRUE);
    BottomUpWriter* writer = SetUpBottomUpWriter(decompressor, frame);
    if (writer == nullptr) {
        return false;
    }
    jpeg_start_decompress(decompressor);
    (*writer->startOutput)(decompressor, writer);
    while (decompressor->output_scanline < decompressor->output_height) {
        const JDIMENSION rows =
            jpeg_read_scanlines(decompressor, writer->rowBuffer, writer->bufferHeight);
        if (rows == 0) {
            return false;  // only a suspending source does this; ours never suspends
        }
        (*writer->putRows)(decompressor, writer, rows);
    }
    (*writer->finishOutput)(decompressor, writer);
    jpeg_finish_decompress(decompressor);
    return true;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* record, int length, FrameBuffer& frame) {
    if (record == nullptr || length <= 0) {
        return false;
    }
    // Plain C structures only from here: a fatal error longjmps back past DecodeInto.
    jpeg_decompress_struct decompressor{};
    JpegErrorManager errors{};
    decompressor.err = InitJpegErrorManager(errors);
    if (setjmp(errors.escape) != 0) {
        jpeg_destroy_decompress(&decompressor);
        return false;
    }
    jpeg_create_decompress(&decompressor);
    AttachMemorySource(&decompressor, record, length);
    const bool decoded = DecodeInto(&decompressor, frame);
    jpeg_destroy_decompress(&decompressor);
    return decoded && errors.pub.num_warnings == 0;
}
