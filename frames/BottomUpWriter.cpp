/*
 * Collects the decoder's top-down rows in a virtual array and turns them over into the bottom-up
 * frame at the end. SetUpBottomUpWriter must run between reading the header and starting
 * decompression; the driver then calls the three function pointers in order, putRows once for each
 * batch of rows. The frame is touched only in FinishOutput, so a decode that breaks off earlier
 * leaves its old contents.
 */
#include "frames/BottomUpWriter.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "frames/JpegErrors.h"

#if !defined(JCS_EXTENSIONS)
#error "libjpeg-turbo's extended colour spaces (JCS_EXT_BGR) are needed"
#endif

namespace {

constexpr int kBytesPerPixel = 3;
// libjpeg-turbo's SIMD colour conversion writes a 32-byte aligned row with non-temporal
// stores, which push it out of the cache just before we copy it; a row buffer 8 bytes off
// any such alignment keeps it cached (measured: the decode takes about 1.5 times as long
// otherwise).
constexpr std::uintptr_t kRowAlignment = 32;
constexpr std::uintptr_t kRowMisalignment = 8;

j_common_ptr Common(j_decompress_ptr decompressor) {
    return reinterpret_cast<j_common_ptr>(decompressor);
}

void StartOutput(j_decompress_ptr, BottomUpWriter*) {}

void PutRows(j_decompress_ptr decompressor, BottomUpWriter* writer, JDIMENSION rowsSupplied) {
    for (JDIMENSION row = 0; row < rowsSupplied; ++row) {
        JSAMPARRAY stored = (*decompressor->mem->access_virt_sarray)(
            Common(decompressor), writer->wholeImage, writer->currentOutputRow, 1, TRUE);
        ++writer->currentOutputRow;
        std::memcpy(stored[0], writer->rowBuffer[row], writer->dataWidth);
        // FinishOutput copies rowWidth bytes, so the padding has to be black too.
        std::memset(stored[0] + writer->dataWidth, 0, writer->padBytes);
    }
}

// Buffer row 0 is the frame's bottom row; picture row p (top first) goes to buffer row
// 143 - p, so the picture's last row comes first.
void FinishOutput(j_decompress_ptr decompressor, BottomUpWriter* writer) {
    // With 100 rows stored, buffer rows 0 to 43 are black, row 44 takes picture row 99 and row 143
    // takes picture row 0.
    const auto pictureRows = static_cast<int>(writer->currentOutputRow);
    for (int bufferRow = 0; bufferRow < kFrameHeight; ++bufferRow) {
        const int pictureRow = kFrameHeight - 1 - bufferRow;
        std::size_t copied = 0;
        if (pictureRow < pictureRows) {
            JSAMPARRAY rows = (*decompressor->mem->access_virt_sarray)(
                Common(decompressor), writer->wholeImage, static_cast<JDIMENSION>(pictureRow), 1,
                FALSE);
            copied = writer->rowWidth;
            std::memcpy(writer->outputPosition, rows[0], copied);
        }
        std::memset(writer->outputPosition + copied, 0, kFrameRowBytes - copied);
        writer->outputPosition += kFrameRowBytes;
    }
}

JSAMPARRAY AllocateRowBuffer(j_decompress_ptr decompressor, JDIMENSION rowBytes) {
    void* memory = (*decompressor->mem->alloc_small)(Common(decompressor), JPOOL_IMAGE,
                                                     sizeof(JSAMPROW) + kRowAlignment + rowBytes);
    auto* rows = static_cast<JSAMPROW*>(memory);
    const auto first = reinterpret_cast<std::uintptr_t>(rows + 1);
    // An address 16 past a 32-byte boundary skips 24 and ends 8 past the next one. The unsigned
    // subtraction may wrap, which is harmless because 32 divides the wrap-around. The skip is at
    // most 31, within the extra kRowAlignment bytes allocated.
    const std::uintptr_t skip = (kRowMisalignment - first % kRowAlignment) % kRowAlignment;
    rows[0] = reinterpret_cast<JSAMPROW>(rows + 1) + skip;
    return rows;
}

}  // namespace

BottomUpWriter* SetUpBottomUpWriter(j_decompress_ptr decompressor, FrameBuffer& frame) {
    if (decompressor->out_color_space != JCS_RGB &&
        decompressor->out_color_space != JCS_GRAYSCALE) {
        RaiseJpegError(decompressor, kJpegErrorBmpColorSpace);
    }
    // Set before the dimensions are calculated, because the library derives the output components
    // from it.
    decompressor->out_color_space = JCS_EXT_BGR;

    jpeg_calc_output_dimensions(decompressor);
    if (decompressor->output_width > static_cast<JDIMENSION>(kFrameWidth) ||
        decompressor->output_height > static_cast<JDIMENSION>(kFrameHeight)) {
        return nullptr;
    }

    j_common_ptr common = Common(decompressor);
    // Pool memory goes when the decompressor is destroyed, also after a fatal error's jump, so
    // nothing here is deleted.
    void* memory = (*decompressor->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(BottomUpWriter));
    auto* writer = new (memory) BottomUpWriter{};
    writer->startOutput = StartOutput;
    writer->putRows = PutRows;
    writer->finishOutput = FinishOutput;
    writer->dataWidth = decompressor->output_width * kBytesPerPixel;
    // A width of 175 gives 525 bytes, rounded up to 528; the widest picture accepted also gives
    // 528, so a stored row never exceeds a frame row.
    writer->rowWidth = (writer->dataWidth + 3) & ~JDIMENSION{3};
    writer->padBytes = writer->rowWidth - writer->dataWidth;
    // Only a request: jpeg_start_decompress allocates the array. It need not be zeroed, as PutRows
    // fills each row it stores completely.
    writer->wholeImage = (*decompressor->mem->request_virt_sarray)(
        common, JPOOL_IMAGE, FALSE, writer->rowWidth, decompressor->output_height, 1);
    writer->rowBuffer = AllocateRowBuffer(decompressor, writer->dataWidth);
    writer->bufferHeight = 1;
    writer->currentOutputRow = 0;
    writer->outputPosition = frame.data();
    return writer;
}
