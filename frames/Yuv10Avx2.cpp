#include <array>
#include <cstring>

#include "frames/Yuv10.h"
#include "frames/Yuv10FixedPoint.h"
#include "frames/Yuv10Kernels.h"
#include "frames/Yuv10Samples.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Only these functions use AVX2; the rest of the build stays baseline, and DecodeYuv10 calls
// them only where the processor has it.
#define KORVA_AVX2 __attribute__((target("avx2")))

namespace {

// The picture as a run of 16-pixel steps in raster order: step s reads the 10 Y bytes at
// 10 s and the 5 bytes of each chroma plane at 5 s (rows follow one another in every plane),
// and writes 48 bytes of its picture row. Each 128-bit lane of a register works one step, so
// one pass does two neighbouring steps. A row has 11 steps, so passes go by pairs of rows:
// five passes within the first, one across the two, five within the second.
constexpr int kStepsPerRow = kYuv10ChromaWidth / kYuv10SamplesPerGroup;  // 11
constexpr int kStepBytesOut = 48;
constexpr int kPassesPerRowPair = kStepsPerRow;  // 22 steps, two a pass
static_assert(kFrameHeight % 2 == 0);

using Bytes32 = std::array<std::uint8_t, 32>;

constexpr Bytes32 BothLanes(const Yuv10Bytes16& low, const Yuv10Bytes16& high) {
    Bytes32 both{};
    for (std::size_t i = 0; i < 16; ++i) {
        both[i] = low[i];
        both[16 + i] = high[i];
    }
    return both;
}

// The chroma bytes of a pass come as one 16-byte load at Cb (groups at bytes 0 and 5) and one
// ending at the last Cr byte (groups at bytes 6 and 11), so nothing is read past the record.
// A dword permute gives each lane its own Cb group and Cr group:
//   lane 0: Cb bytes 0..7, Cr load bytes 4..11, so Cb group 0 at byte 0, Cr group 0 at 10;
//   lane 1: Cb bytes 4..11, Cr load bytes 8..15, so Cb group 1 at byte 1, Cr group 1 at 11.
constexpr int kCrLoadBack = 6;
constexpr std::array<int, 8> kChromaDwords = {0, 1, 5, 6, 1, 2, 6, 7};
constexpr int kLaneCb[2] = {0, 1};
constexpr int kLaneCr[2] = {10, 11};

// 16-bit lanes (Cb sample k, Cr sample k) for k = first .. first + 3, from one lane's bytes.
constexpr Yuv10Bytes16 ChromaPairShuffle(int cb, int cr, int first) {
    const Yuv10Bytes16 cbMask = Yuv10GroupShuffle(cb);
    const Yuv10Bytes16 crMask = Yuv10GroupShuffle(cr);
    Yuv10Bytes16 mask{};
    for (std::size_t j = 0; j < 4; ++j) {
        const std::size_t k = static_cast<std::size_t>(first) + j;
        mask[4 * j] = cbMask[2 * k];
        mask[4 * j + 1] = cbMask[2 * k + 1];
        mask[4 * j + 2] = crMask[2 * k];
        mask[4 * j + 3] = crMask[2 * k + 1];
    }
    return mask;
}

constexpr std::array<short, 16> ChromaPairShifts(int first) {
    std::array<short, 16> shifts{};
    for (std::size_t lane = 0; lane < 2; ++lane) {
        for (std::size_t j = 0; j < 4; ++j) {
            const short shift = kYuv10SampleShifts[static_cast<std::size_t>(first) + j];
            shifts[8 * lane + 2 * j] = shift;
            shifts[8 * lane + 2 * j + 1] = shift;
        }
    }
    return shifts;
}

alignas(32) constexpr Bytes32 kYFirstGroup = BothLanes(Yuv10GroupShuffle(0), Yuv10GroupShuffle(0));
alignas(32) constexpr Bytes32 kYSecondGroup = BothLanes(Yuv10GroupShuffle(5), Yuv10GroupShuffle(5));
alignas(32) constexpr Bytes32 kChromaLow = BothLanes(ChromaPairShuffle(kLaneCb[0], kLaneCr[0], 0),
                                                     ChromaPairShuffle(kLaneCb[1], kLaneCr[1], 0));
alignas(32) constexpr Bytes32 kChromaHigh = BothLanes(ChromaPairShuffle(kLaneCb[0], kLaneCr[0], 4),
                                                      ChromaPairShuffle(kLaneCb[1], kLaneCr[1], 4));
alignas(32) constexpr std::array<short, 16> kChromaLowShifts = ChromaPairShifts(0);
alignas(32) constexpr std::array<short, 16> kChromaHighShifts = ChromaPairShifts(4);
alignas(32) constexpr std::array<std::array<Bytes32, 3>, 3> kInterleave = [] {
    std::array<std::array<Bytes32, 3>, 3> masks{};
    for (std::size_t part = 0; part < 3; ++part) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const Yuv10Bytes16 mask =
                Yuv10InterleaveShuffle(static_cast<int>(part), static_cast<int>(channel));
            masks[part][channel] = BothLanes(mask, mask);
        }
    }
    return masks;
}();

template <typename T>
KORVA_AVX2 inline __m256i Load(const T& values) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(values.data()));
}

KORVA_AVX2 inline __m256i PairFactors(short cbFactor, short crFactor) {
    return _mm256_set1_epi32(
        static_cast<int>(static_cast<unsigned short>(cbFactor)) |
        static_cast<int>(static_cast<unsigned>(static_cast<unsigned short>(crFactor)) << 16));
}

struct Constants {
    __m256i yFirstGroup;
    __m256i ySecondGroup;
    __m256i chromaLow;
    __m256i chromaHigh;
    __m256i chromaDwords;
    __m256i sampleShifts;
    __m256i chromaLowShifts;
    __m256i chromaHighShifts;
    __m256i sixteen;
    __m256i blueFactors;   // (factor, 0) for a (d_b, d_r) pair
    __m256i greenFactors;  // (cb factor, cr factor)
    __m256i redFactors;    // (0, factor)
    __m256i interleave[3][3];
};

KORVA_AVX2 Constants MakeConstants() {
    Constants c;
    c.yFirstGroup = Load(kYFirstGroup);
    c.ySecondGroup = Load(kYSecondGroup);
    c.chromaLow = Load(kChromaLow);
    c.chromaHigh = Load(kChromaHigh);
    c.chromaDwords = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kChromaDwords.data()));
    c.sampleShifts = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kYuv10SampleShifts.data())));
    c.chromaLowShifts = Load(kChromaLowShifts);
    c.chromaHighShifts = Load(kChromaHighShifts);
    c.sixteen = _mm256_set1_epi16(16);
    c.blueFactors = PairFactors(kYuv10BlueFactor, 0);
    c.greenFactors = PairFactors(kYuv10GreenCbFactor, kYuv10GreenCrFactor);
    c.redFactors = PairFactors(0, kYuv10RedFactor);
    for (std::size_t part = 0; part < 3; ++part) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            c.interleave[part][channel] = Load(kInterleave[part][channel]);
        }
    }
    return c;
}

// Samples (0..31) in 16-bit lanes from the bytes the shuffle picks, each lane's multiplier
// moving its sample to the top five bits.
KORVA_AVX2 inline __m256i Samples(__m256i bytes, __m256i shuffle, __m256i shifts) {
    return _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_shuffle_epi8(bytes, shuffle), shifts), 11);
}

// floor((d_b, d_r) . factors / 2^shift) for 4 pairs a lane, each written into both 16-bit
// halves of its dword: the term of the two pixels that share the pair.
template <int kShift>
KORVA_AVX2 inline __m256i PixelTerms(__m256i pairs, __m256i factors) {
    const __m256i term = _mm256_srai_epi32(_mm256_madd_epi16(pairs, factors), kShift);
    return _mm256_blend_epi16(term, _mm256_slli_epi32(term, 16), 0xAA);
}

template <int kShift>
KORVA_AVX2 inline __m256i Channel(__m256i yLow, __m256i yHigh, __m256i pairsLow, __m256i pairsHigh,
                                  __m256i factors) {
    return _mm256_packus_epi16(_mm256_add_epi16(yLow, PixelTerms<kShift>(pairsLow, factors)),
                               _mm256_add_epi16(yHigh, PixelTerms<kShift>(pairsHigh, factors)));
}

KORVA_AVX2 inline __m256i Interleave(std::size_t part, __m256i blue, __m256i green, __m256i red,
                                     const Constants& c) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(blue, c.interleave[part][0]),
                                           _mm256_shuffle_epi8(green, c.interleave[part][1])),
                           _mm256_shuffle_epi8(red, c.interleave[part][2]));
}

KORVA_AVX2 inline __m128i LoadBytes16(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

KORVA_AVX2 inline void StoreBytes16(std::uint8_t* at, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
}

// Two steps: 20 bytes of Y (each 16-byte load reads 6 more, which the record always has
// after any Y group), 10 of Cb and 10 of Cr; 48 bytes to each of first and second.
KORVA_AVX2 inline void DecodePass(const std::uint8_t* y, const std::uint8_t* cb,
                                  const std::uint8_t* cr, std::uint8_t* first, std::uint8_t* second,
                                  const Constants& c) {
    const __m256i yBytes = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadBytes16(y)),
                                                   LoadBytes16(y + 2 * kYuv10GroupBytes), 1);
    const __m256i yLow = _mm256_slli_epi16(Samples(yBytes, c.yFirstGroup, c.sampleShifts), 3);
    const __m256i yHigh = _mm256_slli_epi16(Samples(yBytes, c.ySecondGroup, c.sampleShifts), 3);

    const __m256i chromaLoads = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadBytes16(cb)),
                                                        LoadBytes16(cr - kCrLoadBack), 1);
    const __m256i chroma = _mm256_permutevar8x32_epi32(chromaLoads, c.chromaDwords);
    const __m256i pairsLow =
        _mm256_sub_epi16(Samples(chroma, c.chromaLow, c.chromaLowShifts), c.sixteen);
    const __m256i pairsHigh =
        _mm256_sub_epi16(Samples(chroma, c.chromaHigh, c.chromaHighShifts), c.sixteen);

    const __m256i blue = Channel<kYuv10BlueShift>(yLow, yHigh, pairsLow, pairsHigh, c.blueFactors);
    const __m256i green =
        Channel<kYuv10GreenShift>(yLow, yHigh, pairsLow, pairsHigh, c.greenFactors);
    const __m256i red = Channel<kYuv10RedShift>(yLow, yHigh, pairsLow, pairsHigh, c.redFactors);
    for (std::size_t part = 0; part < 3; ++part) {
        const __m256i bytes = Interleave(part, blue, green, red, c);
        StoreBytes16(first + 16 * part, _mm256_castsi256_si128(bytes));
        StoreBytes16(second + 16 * part, _mm256_extracti128_si256(bytes, 1));
    }
}

KORVA_AVX2 void DecodeAllRows(FrameBuffer& frame, const std::uint8_t* record) {
    const Constants c = MakeConstants();
    const std::uint8_t* y = record + kYuv10YOffset;
    const std::uint8_t* cb = record + kYuv10CbOffset;
    const std::uint8_t* cr = record + kYuv10CrOffset;
    for (int pictureRow = 0; pictureRow < kFrameHeight; pictureRow += 2) {
        std::uint8_t* upper = frame.data() + (kFrameHeight - 1 - pictureRow) * kFrameRowBytes;
        std::uint8_t* lower = upper - kFrameRowBytes;
        for (int pass = 0; pass < kPassesPerRowPair; ++pass) {
            const int step = 2 * pass;
            std::uint8_t* firstOut = step < kStepsPerRow
                                         ? upper + step * kStepBytesOut
                                         : lower + (step - kStepsPerRow) * kStepBytesOut;
            std::uint8_t* secondOut = step + 1 < kStepsPerRow
                                          ? firstOut + kStepBytesOut
                                          : lower + (step + 1 - kStepsPerRow) * kStepBytesOut;
            DecodePass(y, cb, cr, firstOut, secondOut, c);
            y += 4 * kYuv10GroupBytes;
            cb += 2 * kYuv10GroupBytes;
            cr += 2 * kYuv10GroupBytes;
        }
    }
}

}  // namespace

bool Yuv10Avx2KernelAvailable() {
    return __builtin_cpu_supports("avx2");
}

void DecodeYuv10ByAvx2(FrameBuffer& frame, const std::uint8_t* record) {
    DecodeAllRows(frame, record);
    std::memset(frame.data(), 0, kYuv10BlankedPixels * 3);
}

#else

bool Yuv10Avx2KernelAvailable() {
    return false;
}

void DecodeYuv10ByAvx2(FrameBuffer& frame, const std::uint8_t* record) {
    DecodeYuv10ByTable(frame, record);
}

#endif
