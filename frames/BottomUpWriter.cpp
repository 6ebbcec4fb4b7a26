#include "frames/BottomUpWriter.h"

#include <cstring>
#include <new>

#include "frames/JpegErrors.h"

namespace {

constexpr int kBytesPerPixel = 3;

j_common_ptr Common(j_decompress_ptr decompressor) {
    return reinterpret_cast<j_common_ptr>(decompressor);
}

JSAMPROW NextStoredRow(j_decompress_ptr decompressor, BottomUpWriter* writer) {
    JSAMPARRAY rows = (*decompressor->mem->access_virt_sarray)(
        Common(decompressor), writer->wholeImage, writer->currentOutputRow, 1, TRUE);
    ++writer->currentOutputRow;
    return rows[0];
}

void StartOutput(j_decompress_ptr, BottomUpWriter*) {}

void PutColourRows(j_decompress_ptr decompressor, BottomUpWriter* writer, JDIMENSION rowsSupplied) {
    for (JDIMENSION row = 0; row < rowsSupplied; ++row) {
        const JSAMPLE* in = writer->rowBuffer[row];
        JSAMPLE* out = NextStoredRow(decompressor, writer);
        for (JDIMENSION x = 0; x < decompressor->output_width; ++x) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            in += 3;
            out += 3;
        }
        std::memset(out, 0, writer->padBytes);
    }
}

void PutGreyRows(j_decompress_ptr decompressor, BottomUpWriter* writer, JDIMENSION rowsSupplied) {
    for (JDIMENSION row = 0; row < rowsSupplied; ++row) {
        const JSAMPLE* in = writer->rowBuffer[row];
        JSAMPLE* out = NextStoredRow(decompressor, writer);
        for (JDIMENSION x = 0; x < decompressor->output_width; ++x) {
            out[0] = out[1] = out[2] = in[x];
            out += 3;
        }
        std::memset(out, 0, writer->padBytes);
    }
}

// Buffer row 0 is the frame's bottom row; picture row p (top first) goes to buffer row
// 143 - p, so the picture's last row comes first.
void FinishOutput(j_decompress_ptr decompressor, BottomUpWriter* writer) {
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

}  // namespace

BottomUpWriter* SetUpBottomUpWriter(j_decompress_ptr decompressor, FrameBuffer& frame) {
    void (*putRows)(j_decompress_ptr, BottomUpWriter*, JDIMENSION) = nullptr;
    if (decompressor->out_color_space == JCS_RGB) {
        putRows = PutColourRows;
    } else if (decompressor->out_color_space == JCS_GRAYSCALE) {
        putRows = PutGreyRows;
    } else {
        RaiseJpegError(decompressor, kJpegErrorBmpColorSpace);
    }

    jpeg_calc_output_dimensions(decompressor);
    if (decompressor->output_width > static_cast<JDIMENSION>(kFrameWidth) ||
        decompressor->output_height > static_cast<JDIMENSION>(kFrameHeight)) {
        return nullptr;
    }

    j_common_ptr common = Common(decompressor);
    void* memory = (*decompressor->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(BottomUpWriter));
    auto* writer = new (memory) BottomUpWriter{};
    writer->startOutput = StartOutput;
    writer->putRows = putRows;
    writer->finishOutput = FinishOutput;
    writer->dataWidth = decompressor->output_width * kBytesPerPixel;
    writer->rowWidth = (writer->dataWidth + 3) & ~JDIMENSION{3};
    writer->padBytes = writer->rowWidth - writer->dataWidth;
    writer->wholeImage = (*decompressor->mem->request_virt_sarray)(
        common, JPOOL_IMAGE, FALSE, writer->rowWidth, decompressor->output_height, 1);
    const JDIMENSION libraryRowWidth =
        decompressor->output_width * static_cast<JDIMENSION>(decompressor->output_components);
    writer->bufferHeight = 1;
    writer->rowBuffer = (*decompressor->mem->alloc_sarray)(common, JPOOL_IMAGE, libraryRowWidth, 1);
    writer->currentOutputRow = 0;
    writer->outputPosition = frame.data();
    return writer;
}
