#pragma once
// A libjpeg data source over a record already in memory: the record is the buffer, nothing
// is copied, and running out of bytes before the end of the stream is a fatal error.

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

struct MemorySource {
    jpeg_source_mgr pub;  // first, so libjpeg's src pointer is also ours
    const std::uint8_t* record;
};

// Allocated from the decompressor's permanent pool, so it lives as long as the decompressor.
void AttachMemorySource(j_decompress_ptr decompressor, const std::uint8_t* record, int length);
