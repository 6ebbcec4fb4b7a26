// Feeds arbitrary bytes to DecodeJpeg as a camera record: nothing may crash, end the program
// or write outside the frame (the frame is its own allocation, so AddressSanitizer sees any
// write past it).

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "frames/JpegDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) {
        return 0;
    }
    auto frame = std::make_unique<FrameBuffer>();
    (void)DecodeJpeg(data, static_cast<int>(size), *frame);
    return 0;
}
