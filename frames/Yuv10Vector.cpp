#include <array>
#include <cstring>

#include "frames/Yuv10.h"
#include "frames/Yuv10Kernels.h"
#include "frames/Yuv10Samples.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define KORVA_SSSE3 __attribute__((target("ssse3")))

namespace {

constexpr int kYRowBytes = kFrameWidth / kYuv10SamplesPerGroup * kYuv10GroupBytes;  // 110
constexpr int kChromaRowBytes = kYuv10ChromaWidth / kYuv10SamplesPerGroup * kYuv10GroupBytes;  // 55
constexpr int kStepsPerRow = kYuv10ChromaWidth / kYuv10SamplesPerGroup;  // 16 pixels a step

// With Y, Cb and Cr 8-bit values (5-bit samples << 3) and d = sample - 16 for the chroma:
//   blue = clamp(Y + floor(d_b * 8 * 1.779)),
//   green = clamp(Y + floor(-d_b * 8 * 0.3455 - d_r * 8 * 0.7169)),
//   red = clamp(Y + floor(d_r * 8 * 1.4075)).
// Y is a whole number, so the floor of the whole sum is Y plus the floor of the chroma term;
// and for these inputs the double-precision rule truncates (or clamps) to exactly those
// values. The chroma terms are computed in fixed point; these factors and shifts give the
// exact floor for every one of the 32 x 32 sample pairs (the tests check every pair).
constexpr short kBlueFactor = 29147;  // 8 * 1.779 * 2^11
constexpr int kBlueShift = 11;
constexpr short kRedFactor = 23060;  // 8 * 1.4075 * 2^11
constexpr int kRedShift = 11;
constexpr short kGreenCbFactor = -11320;  // -8 * 0.3455 * 2^12
constexpr short kGreenCrFactor = -23491;  // -8 * 0.7169 * 2^12
constexpr int kGreenShift = 12;

using Bytes16 = std::array<std::uint8_t, 16>;
constexpr std::uint8_t kZeroLane = 0x80;  // pshufb writes zero for this index

// Sample k of a group is bits 5k..5k+4: lane k takes the two bytes holding them, and the
// multiply by 2^(11 - 5k % 8) moves the sample to bits 11..15, dropping all above it.
constexpr Bytes16 GroupShuffle(std::uint8_t first) {
    Bytes16 mask{};
    for (int k = 0; k < 8; ++k) {
        const auto byte = static_cast<std::uint8_t>(first + (5 * k) / 8);
        mask[static_cast<std::size_t>(2 * k)] = byte;
        mask[static_cast<std::size_t>(2 * k + 1)] = static_cast<std::uint8_t>(byte + 1);
    }
    return mask;
}

// Output bytes 16 * part .. 16 * part + 15 of 16 pixels: the lanes of one channel's 16
// bytes that land there (channel 0 blue, 1 green, 2 red).
constexpr Bytes16 InterleaveShuffle(int part, int channel) {
    Bytes16 mask{};
    for (int j = 0; j < 16; ++j) {
        const int index = 16 * part + j;
        mask[static_cast<std::size_t>(j)] =
            index % 3 == channel ? static_cast<std::uint8_t>(index / 3) : kZeroLane;
    }
    return mask;
}

alignas(16) constexpr Bytes16 kFirstGroup = GroupShuffle(0);
alignas(16) constexpr Bytes16 kSecondGroup = GroupShuffle(5);
alignas(16) constexpr std::array<std::array<Bytes16, 3>, 3> kInterleave = {{
    {InterleaveShuffle(0, 0), InterleaveShuffle(0, 1), InterleaveShuffle(0, 2)},
    {InterleaveShuffle(1, 0), InterleaveShuffle(1, 1), InterleaveShuffle(1, 2)},
    {InterleaveShuffle(2, 0), InterleaveShuffle(2, 1), InterleaveShuffle(2, 2)},
}};

KORVA_SSSE3 inline __m128i Load(const Bytes16& bytes) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

struct Constants {
    __m128i firstGroup;
    __m128i secondGroup;
    __m128i sampleShifts;  // 2^(11 - 5k % 8) for lanes k = 0..7
    __m128i sixteen;
    __m128i blueFactors;   // (factor, 0) pairs for a (d_b, d_r) pair
    __m128i greenFactors;  // (cb factor, cr factor)
    __m128i redFactors;    // (0, factor)
    __m128i interleave[3][3];
};

KORVA_SSSE3 Constants MakeConstants() {
    Constants c;
    c.firstGroup = Load(kFirstGroup);
    c.secondGroup = Load(kSecondGroup);
    c.sampleShifts = _mm_setr_epi16(2048, 64, 512, 16, 128, 1024, 32, 256);
    c.sixteen = _mm_set1_epi16(16);
    c.blueFactors = _mm_setr_epi16(kBlueFactor, 0, kBlueFactor, 0, kBlueFactor, 0, kBlueFactor, 0);
    c.greenFactors = _mm_setr_epi16(kGreenCbFactor, kGreenCrFactor, kGreenCbFactor, kGreenCrFactor,
                                    kGreenCbFactor, kGreenCrFactor, kGreenCbFactor, kGreenCrFactor);
    c.redFactors = _mm_setr_epi16(0, kRedFactor, 0, kRedFactor, 0, kRedFactor, 0, kRedFactor);
    for (int part = 0; part < 3; ++part) {
        for (int channel = 0; channel < 3; ++channel) {
            c.interleave[part][channel] = Load(
                kInterleave[static_cast<std::size_t>(part)][static_cast<std::size_t>(channel)]);
        }
    }
    return c;
}

// Eight samples (0..31) as 16-bit lanes, from the group the shuffle picks out of `bytes`.
KORVA_SSSE3 inline __m128i Samples(__m128i bytes, __m128i shuffle, const Constants& c) {
    const __m128i pairs = _mm_shuffle_epi8(bytes, shuffle);
    return _mm_srli_epi16(_mm_mullo_epi16(pairs, c.sampleShifts), 11);
}

KORVA_SSSE3 inline __m128i ChromaDifferences(const std::uint8_t* group, const Constants& c) {
    const auto bits = static_cast<long long>(LoadYuv10Group(group));
    return _mm_sub_epi16(Samples(_mm_cvtsi64_si128(bits), c.firstGroup, c), c.sixteen);
}

// floor((pair . factors) / 2^shift) for the 8 (d_b, d_r) pairs of lo and hi.
template <int kShift>
KORVA_SSSE3 inline __m128i ChromaTerm(__m128i lo, __m128i hi, __m128i factors) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(lo, factors), kShift),
                           _mm_srai_epi32(_mm_madd_epi16(hi, factors), kShift));
}

// Y (16-bit lanes, 16 pixels in two halves) plus the 8 chroma terms, each used twice,
// clamped to bytes.
KORVA_SSSE3 inline __m128i Channel(__m128i yLo, __m128i yHi, __m128i term) {
    return _mm_packus_epi16(_mm_add_epi16(yLo, _mm_unpacklo_epi16(term, term)),
                            _mm_add_epi16(yHi, _mm_unpackhi_epi16(term, term)));
}

KORVA_SSSE3 inline __m128i Interleave(int part, __m128i blue, __m128i green, __m128i red,
                                      const Constants& c) {
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, c.interleave[part][0]),
                                     _mm_shuffle_epi8(green, c.interleave[part][1])),
                        _mm_shuffle_epi8(red, c.interleave[part][2]));
}

// 16 pixels: 10 bytes of Y (the load reads 6 more, which the record always has after
// any Y group), 5 of Cb, 5 of Cr; 48 bytes out.
KORVA_SSSE3 inline void DecodeSixteenPixels(const std::uint8_t* y, const std::uint8_t* cb,
                                            const std::uint8_t* cr, std::uint8_t* out,
                                            const Constants& c) {
    const __m128i yBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    const __m128i yLo = _mm_slli_epi16(Samples(yBytes, c.firstGroup, c), 3);
    const __m128i yHi = _mm_slli_epi16(Samples(yBytes, c.secondGroup, c), 3);
    const __m128i db = ChromaDifferences(cb, c);
    const __m128i dr = ChromaDifferences(cr, c);
    const __m128i pairsLo = _mm_unpacklo_epi16(db, dr);
    const __m128i pairsHi = _mm_unpackhi_epi16(db, dr);
    const __m128i blue = Channel(yLo, yHi, ChromaTerm<kBlueShift>(pairsLo, pairsHi, c.blueFactors));
    const __m128i green =
        Channel(yLo, yHi, ChromaTerm<kGreenShift>(pairsLo, pairsHi, c.greenFactors));
    const __m128i red = Channel(yLo, yHi, ChromaTerm<kRedShift>(pairsLo, pairsHi, c.redFactors));
    for (int part = 0; part < 3; ++part) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * part),
                         Interleave(part, blue, green, red, c));
    }
}

KORVA_SSSE3 void DecodeAllRows(FrameBuffer& frame, const std::uint8_t* record) {
    const Constants c = MakeConstants();
    for (int bufferRow = 0; bufferRow < kFrameHeight; ++bufferRow) {
        const int pictureRow = kFrameHeight - 1 - bufferRow;
        const std::uint8_t* y = record + kYuv10YOffset + pictureRow * kYRowBytes;
        const std::uint8_t* cb = record + kYuv10CbOffset + pictureRow * kChromaRowBytes;
        const std::uint8_t* cr = record + kYuv10CrOffset + pictureRow * kChromaRowBytes;
        std::uint8_t* out = frame.data() + bufferRow * kFrameRowBytes;
        for (int step = 0; step < kStepsPerRow; ++step) {
            DecodeSixteenPixels(y, cb, cr, out, c);
            y += 2 * kYuv10GroupBytes;
            cb += kYuv10GroupBytes;
            cr += kYuv10GroupBytes;
            out += 48;
        }
    }
}

}  // namespace

bool Yuv10VectorKernelAvailable() {
    return __builtin_cpu_supports("ssse3");
}

void DecodeYuv10ByVector(FrameBuffer& frame, const std::uint8_t* record) {
    DecodeAllRows(frame, record);
    std::memset(frame.data(), 0, kYuv10BlankedPixels * 3);
}

#else

bool Yuv10VectorKernelAvailable() {
    return false;
}

void DecodeYuv10ByVector(FrameBuffer& frame, const std::uint8_t* record) {
    DecodeYuv10ByTable(frame, record);
}

#endif
