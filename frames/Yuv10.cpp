/*
 * Routes a whole record to one conversion kernel, picked at the first call and kept for the
 * process, and separately unpacks single planes of 5-bit samples in portable code. Decoding and
 * the kernel's name go through the same stored choice, so the name reported is that of the kernel
 * that runs.
 */
#include "frames/Yuv10.h"

#include "frames/Yuv10Kernels.h"
#include "frames/Yuv10Samples.h"

// 23780 + 7920 = 31700: the Cr plane ends on the record's last byte, so a wide load there has no
// slack.
static_assert(kYuv10CrOffset + kYuv10ChromaBytes == kYuv10Bytes);

namespace {

std::uint64_t LoadPartialGroup(const std::uint8_t* group, int bytes) {
    std::uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i) {
        bits |= static_cast<std::uint64_t>(group[i]) << (8 * i);
    }
    return bits;
}

struct Kernel {
    void (*decode)(FrameBuffer&, const std::uint8_t*);
    const char* name;
};

// The widest kernel is asked for first, since a processor with AVX2 also reports SSSE3.
Kernel ChooseKernel() {
    if (Yuv10Avx2KernelAvailable()) {
        return {DecodeYuv10ByAvx2, "avx2"};
    }
    if (Yuv10Ssse3KernelAvailable()) {
        return {DecodeYuv10BySsse3, "ssse3"};
    }
    return {DecodeYuv10ByTable, "table"};
}

// Chosen on first use, so the processor is asked once and every later call is one jump.
const Kernel& ChosenKernel() {
    static const Kernel s_kernel = ChooseKernel();
    return s_kernel;
}

}  // namespace

void UnpackPlane(const std::uint8_t* packed, int packedBytes, bool doubling, std::uint8_t* out) {
    if (packedBytes <= 0) {
        return;
    }
    // Rounds up: 7 bytes make 2 groups, the second with 2 bytes available, and 16 samples come
    // out.
    const int groups = (packedBytes + kYuv10GroupBytes - 1) / kYuv10GroupBytes;
    for (int group = 0; group < groups; ++group) {
        const int offset = group * kYuv10GroupBytes;
        const int available = packedBytes - offset;
        const std::uint64_t bits = available >= kYuv10GroupBytes
                                       ? LoadYuv10Group(packed + offset)
                                       : LoadPartialGroup(packed + offset, available);
        for (int k = 0; k < kYuv10SamplesPerGroup; ++k) {
            const auto sample = static_cast<std::uint8_t>(Yuv10SampleOf(bits, k) << 3);
            *out++ = sample;
            if (doubling) {
                *out++ = sample;
            }
        }
    }
}

void DecodeYuv10(FrameBuffer& frame, const std::uint8_t* record) {
    ChosenKernel().decode(frame, record);
}

const char* Yuv10ChosenKernelName() {
    return ChosenKernel().name;
}
