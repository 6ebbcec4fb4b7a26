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

// Each channel's 16 pixels are packed to bytes in three registers: blue and green of pixels
// 0..7, blue and green of pixels 8..15, and red of all 16. Output part p (bytes 16 p ..
// 16 p + 15 of the 48) takes from each of them the bytes this shuffle picks.
enum Packed { kLowBlueGreen, kHighBlueGreen, kRed };

constexpr Yuv10Bytes16 OutputShuffle(int part, Packed source) {
    Yuv10Bytes16 mask{};
    for (int j = 0; j < 16; ++j) {
        const int pixel = (16 * part + j) / 3;
        const int channel = (16 * part + j) % 3;
        int from = -1;
        if (channel == 2) {
            from = source == kRed ? pixel : -1;
        } else if (source == (pixel < 8 ? kLowBlueGreen : kHighBlueGreen)) {
            from = pixel % 8 + 8 * channel;
        }
        mask[static_cast<std::size_t>(j)] =
            from < 0 ? kYuv10ZeroLane : static_cast<std::uint8_t>(from);
    }
    return mask;
}

constexpr Bytes32 OutputShuffleBothLanes(int part, Packed source) {
    return BothLanes(OutputShuffle(part, source), OutputShuffle(part, source));
}

// The 16-bit half `half` of every dword, written to both halves: one chroma pair's term for
// the two pixels that share the pair.
constexpr Bytes32 SpreadHalf(int half) {
    Bytes32 mask{};
    for (std::size_t i = 0; i < 32; ++i) {
        mask[i] = static_cast<std::uint8_t>((i % 16) / 4 * 4 + 2 * static_cast<std::size_t>(half) +
                                            i % 2);
    }
    return mask;
}

alignas(32) constexpr Bytes32 kPart0Low = OutputShuffleBothLanes(0, kLowBlueGreen);
alignas(32) constexpr Bytes32 kPart0Red = OutputShuffleBothLanes(0, kRed);
alignas(32) constexpr Bytes32 kPart1Low = OutputShuffleBothLanes(1, kLowBlueGreen);
alignas(32) constexpr Bytes32 kPart1High = OutputShuffleBothLanes(1, kHighBlueGreen);
alignas(32) constexpr Bytes32 kPart1Red = OutputShuffleBothLanes(1, kRed);
alignas(32) constexpr Bytes32 kPart2High = OutputShuffleBothLanes(2, kHighBlueGreen);
alignas(32) constexpr Bytes32 kPart2Red = OutputShuffleBothLanes(2, kRed);
alignas(32) constexpr Bytes32 kSpreadLowHalf = SpreadHalf(0);
alignas(32) constexpr Bytes32 kSpreadHighHalf = SpreadHalf(1);

// The chroma differences come as d << 5, so that a high multiply (the top 16 bits of the
// product) by a factor scaled by 2^11 is exactly the floor of the blue or red term, and the
// green pair sum only needs 5 more bits of shift.
constexpr int kDifferenceScale = 5;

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
    __m256i blueRedFactors;  // (blue factor, red factor) for a (d_b, d_r) pair
    __m256i greenFactors;    // (cb factor, cr factor)
};

KORVA_AVX2 Constants MakeConstants() {
    static_assert(kYuv10BlueShift == 16 - kDifferenceScale &&
                  kYuv10RedShift == 16 - kDifferenceScale);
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
    c.blueRedFactors = PairFactors(kYuv10BlueFactor, kYuv10RedFactor);
    c.greenFactors = PairFactors(kYuv10GreenCbFactor, kYuv10GreenCrFactor);
    return c;
}

// The bytes the shuffle picks, each 16-bit lane multiplied so that its sample fills the top
// five bits (the bits below are the neighbours' and must be dropped).
KORVA_AVX2 inline __m256i SamplesOnTop(__m256i bytes, __m256i shuffle, __m256i shifts) {
    return _mm256_mullo_epi16(_mm256_shuffle_epi8(bytes, shuffle), shifts);
}

// 8-bit Y values (sample << 3) in 16-bit lanes.
KORVA_AVX2 inline __m256i YValues(__m256i bytes, __m256i shuffle, __m256i shifts) {
    return _mm256_slli_epi16(_mm256_srli_epi16(SamplesOnTop(bytes, shuffle, shifts), 11), 3);
}

// (sample - 16) << 5 in 16-bit lanes: the sample's top bit flipped is the signed difference.
KORVA_AVX2 inline __m256i ChromaDifferences(__m256i bytes, __m256i shuffle, __m256i shifts) {
    const __m256i onTop = _mm256_and_si256(SamplesOnTop(bytes, shuffle, shifts),
                                           _mm256_set1_epi16(static_cast<short>(0xF800)));
    return _mm256_srai_epi16(_mm256_xor_si256(onTop, _mm256_set1_epi16(static_cast<short>(0x8000))),
                             11 - kDifferenceScale);
}

KORVA_AVX2 inline __m256i Shuffle(__m256i bytes, const Bytes32& mask) {
    return _mm256_shuffle_epi8(bytes, Load(mask));
}

// One channel's 8 pixels of 16-bit Y plus the term of each pixel's pair (taken from the low
// or high half of the pair's dword in `terms`).
KORVA_AVX2 inline __m256i AddTerms(__m256i y, __m256i terms, const Bytes32& spread) {
    return _mm256_add_epi16(y, Shuffle(terms, spread));
}

KORVA_AVX2 inline __m128i LoadBytes16(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

KORVA_AVX2 inline void StoreLanes(__m256i bytes, std::uint8_t* first, std::uint8_t* second) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(second), _mm256_extracti128_si256(bytes, 1));
}

// Two steps: 20 bytes of Y (each 16-byte load reads 6 more, which the record always has
// after any Y group), 10 of Cb and 10 of Cr; 48 bytes to each of first and second.
KORVA_AVX2 inline void DecodePass(const std::uint8_t* y, const std::uint8_t* cb,
                                  const std::uint8_t* cr, std::uint8_t* first, std::uint8_t* second,
                                  const Constants& c) {
    const __m256i yBytes = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadBytes16(y)),
                                                   LoadBytes16(y + 2 * kYuv10GroupBytes), 1);
    const __m256i yLow = YValues(yBytes, c.yFirstGroup, c.sampleShifts);
    const __m256i yHigh = YValues(yBytes, c.ySecondGroup, c.sampleShifts);

    const __m256i chromaLoads = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadBytes16(cb)),
                                                        LoadBytes16(cr - kCrLoadBack), 1);
    const __m256i chroma = _mm256_permutevar8x32_epi32(chromaLoads, c.chromaDwords);
    const __m256i pairsLow = ChromaDifferences(chroma, c.chromaLow, c.chromaLowShifts);
    const __m256i pairsHigh = ChromaDifferences(chroma, c.chromaHigh, c.chromaHighShifts);

    // Blue depends on d_b alone and red on d_r alone: one high multiply gives both terms.
    const __m256i blueRedLow = _mm256_mulhi_epi16(pairsLow, c.blueRedFactors);
    const __m256i blueRedHigh = _mm256_mulhi_epi16(pairsHigh, c.blueRedFactors);
    constexpr int kGreenShift = kYuv10GreenShift + kDifferenceScale;
    const __m256i greenLow =
        _mm256_srai_epi32(_mm256_madd_epi16(pairsLow, c.greenFactors), kGreenShift);
    const __m256i greenHigh =
        _mm256_srai_epi32(_mm256_madd_epi16(pairsHigh, c.greenFactors), kGreenShift);

    const __m256i lowBlueGreen = _mm256_packus_epi16(AddTerms(yLow, blueRedLow, kSpreadLowHalf),
                                                     AddTerms(yLow, greenLow, kSpreadLowHalf));
    const __m256i highBlueGreen = _mm256_packus_epi16(AddTerms(yHigh, blueRedHigh, kSpreadLowHalf),
                                                      AddTerms(yHigh, greenHigh, kSpreadLowHalf));
    const __m256i red = _mm256_packus_epi16(AddTerms(yLow, blueRedLow, kSpreadHighHalf),
                                            AddTerms(yHigh, blueRedHigh, kSpreadHighHalf));

    StoreLanes(_mm256_or_si256(Shuffle(lowBlueGreen, kPart0Low), Shuffle(red, kPart0Red)), first,
               second);
    StoreLanes(_mm256_or_si256(_mm256_or_si256(Shuffle(lowBlueGreen, kPart1Low),
                                               Shuffle(highBlueGreen, kPart1High)),
                               Shuffle(red, kPart1Red)),
               first + 16, second + 16);
    StoreLanes(_mm256_or_si256(Shuffle(highBlueGreen, kPart2High), Shuffle(red, kPart2Red)),
               first + 32, second + 32);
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
