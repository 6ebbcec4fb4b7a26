#include "frames/MemorySource.h"

#include <new>

#include <jerror.h>

#include "frames/JpegErrors.h"

namespace {

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The whole record was there from the start; being asked for more means the stream ended
// early. Stopping here (rather than feeding a fake end marker) keeps a half-decoded picture
// out of the caller's frame.
boolean FillInputBuffer(j_decompress_ptr decompressor) {
    RaiseJpegError(decompressor, JERR_INPUT_EOF);
}

void SkipInputData(j_decompress_ptr decompressor, long count) {
    if (count <= 0) {
        return;
    }
    jpeg_source_mgr* source = decompressor->src;
    const auto skip = static_cast<std::size_t>(count) < source->bytes_in_buffer
                          ? static_cast<std::size_t>(count)
                          : source->bytes_in_buffer;
    source->next_input_byte += skip;
    source->bytes_in_buffer -= skip;
}

}  // namespace

void AttachMemorySource(j_decompress_ptr decompressor, const std::uint8_t* record, int length) {
    void* memory = (*decompressor->mem->alloc_small)(reinterpret_cast<j_common_ptr>(decompressor),
                                                     JPOOL_PERMANENT, sizeof(MemorySource));
    auto* source = new (memory) MemorySource{};
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInputBuffer;
    source->pub.skip_input_data = SkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    source->pub.next_input_byte = record;
    source->pub.bytes_in_buffer = length > 0 ? static_cast<std::size_t>(length) : 0;
    source->record = record;
    decompressor->src = &source->pub;
}
