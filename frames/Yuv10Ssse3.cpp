/*
 * Converts a record 16 pixels at a time with 128-bit integer arithmetic. For each step the packed
 * samples are spread into 16-bit lanes, chroma is centred on zero and paired, each channel's term
 * is added to Y and clamped, and the three channels are woven into 48 bytes of blue, green, red.
 * The constants are loaded once per record and passed down by reference. On targets other than x86
 * the same entry points report the kernel as unavailable and fall back to the table.
 */
#include <array>
#include <cstring>

#include "frames/Yuv10.h"
#include "frames/Yuv10FixedPoint.h"
#include "frames/Yuv10Kernels.h"
#include "frames/Yuv10Samples.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Turns on SSSE3 for the marked functions alone, whatever the build's flags, so they may run only
// once the processor is known to have it.
#define KORVA_SSSE3 __attribute__((target("ssse3")))

namespace {

// 88 chroma samples / 8 = 11 steps, each using one group of Cb, one of Cr and two of Y.
constexpr int kStepsPerRow = kYuv10ChromaWidth / kYuv10SamplesPerGroup;  // 16 pixels a step

// The alignment is required: Load uses the aligned instruction, which faults on an address that is
// not a multiple of 16.
alignas(16) constexpr Yuv10Bytes16 kFirstGroup = Yuv10GroupShuffle(0);
alignas(16) constexpr Yuv10Bytes16 kSecondGroup = Yuv10GroupShuffle(5);
alignas(16) constexpr std::array<std::array<Yuv10Bytes16, 3>, 3> kInterleave = {{
    {Yuv10InterleaveShuffle(0, 0), Yuv10InterleaveShuffle(0, 1), Yuv10InterleaveShuffle(0, 2)},
    {Yuv10InterleaveShuffle(1, 0), Yuv10InterleaveShuffle(1, 1), Yuv10InterleaveShuffle(1, 2)},
    {Yuv10InterleaveShuffle(2, 0), Yuv10InterleaveShuffle(2, 1), Yuv10InterleaveShuffle(2, 2)},
}};

KORVA_SSSE3 inline __m128i Load(const Yuv10Bytes16& bytes) {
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
    // The shared shift table is declared without 16-byte alignment, hence the unaligned load.
    c.sampleShifts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kYuv10SampleShifts.data()));
    c.sixteen = _mm_set1_epi16(16);
    // The zero beside each factor cancels d_r in the multiply-add, so one ChromaTerm serves all
    // three channels.
    c.blueFactors = _mm_setr_epi16(kYuv10BlueFactor, 0, kYuv10BlueFactor, 0, kYuv10BlueFactor, 0,
                                   kYuv10BlueFactor, 0);
    c.greenFactors = _mm_setr_epi16(kYuv10GreenCbFactor, kYuv10GreenCrFactor, kYuv10GreenCbFactor,
                                    kYuv10GreenCrFactor, kYuv10GreenCbFactor, kYuv10GreenCrFactor,
                                    kYuv10GreenCbFactor, kYuv10GreenCrFactor);
    c.redFactors = _mm_setr_epi16(0, kYuv10RedFactor, 0, kYuv10RedFactor, 0, kYuv10RedFactor, 0,
                                  kYuv10RedFactor);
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
    // Sample 3 is bits 15..19, so its lane gets bytes 1 and 2, where it sits at bits 7..11.
    // Multiplying by 16 lifts it to bits 11..15 and pushes sample 4 out of the lane; the logical
    // shift by 11 then drops sample 2's bits below it.
    const __m128i pairs = _mm_shuffle_epi8(bytes, shuffle);
    return _mm_srli_epi16(_mm_mullo_epi16(pairs, c.sampleShifts), 11);
}

KORVA_SSSE3 inline __m128i ChromaDifferences(const std::uint8_t* group, const Constants& c) {
    // Reads exactly 5 bytes: a 16-byte load at the last Cr group would run past the record. The
    // result is -16..15.
    const auto bits = static_cast<long long>(LoadYuv10Group(group));
    return _mm_sub_epi16(Samples(_mm_cvtsi64_si128(bits), c.firstGroup, c), c.sixteen);
}

// floor((pair . factors) / 2^shift) for the 8 (d_b, d_r) pairs of lo and hi.
template <int kShift>
KORVA_SSSE3 inline __m128i ChromaTerm(__m128i lo, __m128i hi, __m128i factors) {
    // The products need 32 bits (16 * 29147 = 466352). The arithmetic shift rounds down, as the
    // rule demands: d_b = -1 gives -29147 >> 11 = -15, where a truncating division would give -14.
    // Terms stay within about +-228, so the saturating pack changes none.
    return _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(lo, factors), kShift),
                           _mm_srai_epi32(_mm_madd_epi16(hi, factors), kShift));
}

// Y (16-bit lanes, 16 pixels in two halves) plus the 8 chroma terms, each used twice,
// clamped to bytes.
KORVA_SSSE3 inline __m128i Channel(__m128i yLo, __m128i yHi, __m128i term) {
    // Unpacking a term with itself gives t0 t0 t1 t1 and so on, one term for two neighbouring
    // pixels. The unsigned pack does the clamping: 248 + 213 becomes 255, and 0 - 228 becomes 0.
    return _mm_packus_epi16(_mm_add_epi16(yLo, _mm_unpacklo_epi16(term, term)),
                            _mm_add_epi16(yHi, _mm_unpackhi_epi16(term, term)));
}

KORVA_SSSE3 inline __m128i Interleave(int part, __m128i blue, __m128i green, __m128i red,
                                      const Constants& c) {
    // Each mask zeroes the bytes owned by the other two channels, so OR merges them without
    // overlap. Part 0 ends with the blue of pixel 5 and part 1 begins with its green.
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
    // Puts d_b and d_r side by side in each 32-bit lane, the order the factor pairs expect.
    const __m128i pairsLo = _mm_unpacklo_epi16(db, dr);
    const __m128i pairsHi = _mm_unpackhi_epi16(db, dr);
    const __m128i blue =
        Channel(yLo, yHi, ChromaTerm<kYuv10BlueShift>(pairsLo, pairsHi, c.blueFactors));
    const __m128i green =
        Channel(yLo, yHi, ChromaTerm<kYuv10GreenShift>(pairsLo, pairsHi, c.greenFactors));
    const __m128i red =
        Channel(yLo, yHi, ChromaTerm<kYuv10RedShift>(pairsLo, pairsHi, c.redFactors));
    for (int part = 0; part < 3; ++part) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * part),
                         Interleave(part, blue, green, red, c));
    }
}

KORVA_SSSE3 void DecodeAllRows(FrameBuffer& frame, const std::uint8_t* record) {
    const Constants c = MakeConstants();
    for (int bufferRow = 0; bufferRow < kFrameHeight; ++bufferRow) {
        // The buffer is stored bottom row first while the record runs top down, so buffer row 0
        // reads picture row 143. Pointers are recomputed for each row because the two orders run
        // in opposite directions.
        const int pictureRow = kFrameHeight - 1 - bufferRow;
        const std::uint8_t* y = record + kYuv10YOffset + pictureRow * kYuv10YRowBytes;
        const std::uint8_t* cb = record + kYuv10CbOffset + pictureRow * kYuv10ChromaRowBytes;
        const std::uint8_t* cr = record + kYuv10CrOffset + pictureRow * kYuv10ChromaRowBytes;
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

bool Yuv10Ssse3KernelAvailable() {
    return __builtin_cpu_supports("ssse3");
}

void DecodeYuv10BySsse3(FrameBuffer& frame, const std::uint8_t* record) {
    DecodeAllRows(frame, record);
    // Must follow the decoding, which writes these pixels too. The buffer starts with the
    // picture's bottom row, so its first 48 bytes are the 16 leftmost pixels there.
    std::memset(frame.data(), 0, kYuv10BlankedPixels * 3);
}

#else

bool Yuv10Ssse3KernelAvailable() {
    return false;
}

// Keeps the symbol defined for ChooseKernel on every target, though the false above means it is
// not chosen there.
void DecodeYuv10BySsse3(FrameBuffer& frame, const std::uint8_t* record) {
    DecodeYuv10ByTable(frame, record);
}

#endif
