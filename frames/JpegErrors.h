#pragma once
// The decoder's error manager: libjpeg's standard one, with our add-on message table, and a
// fatal-error handler that jumps back to the decoding driver instead of ending the program.

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

// Add-on message codes; only kJpegErrorBmpColorSpace is raised.
inline constexpr int kJpegFirstAddonCode = 1000;
inline constexpr int kJpegLastAddonCode = 1018;
inline constexpr int kJpegErrorBmpColorSpace = 1005;  // "BMP output must be grayscale or RGB"

struct JpegErrorManager {
    jpeg_error_mgr pub;   // first, so libjpeg's err pointer is also ours
    std::jmp_buf escape;  // where a fatal error returns to; armed by the driver
};

// Fills in the standard manager, the add-on table and our fatal-error handler; returns the
// pointer to give the decompressor.
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager& manager);

// Reports code (one of ours or the library's) and leaves through the fatal-error handler.
[[noreturn]] void RaiseJpegError(j_decompress_ptr decompressor, int code);
