// Guards the YUV10 decoder: sample unpacking, pixel placement and the exact colour rule.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "frames/Yuv10.h"
#include "frames/Yuv10Kernels.h"
#include "tests/frames/Yuv10Rule.h"

namespace {

constexpr int kYSamples = kFrameWidth * kFrameHeight;
// One chroma sample serves two neighbouring pixels of a row, with no sharing between rows: 88
// samples a row against 176 for Y.
constexpr int kChromaSamples = kYSamples / 2;

struct Planes {
    int y;
    int cb;
    int cr;
};

std::unique_ptr<Yuv10Record> RecordOfSamples(Planes samples) {
    auto record = std::make_unique<Yuv10Record>();
    // The bytes outside the three planes stay zero, so records built from the same samples are
    // equal byte for byte.
    record->fill(0);
    for (int i = 0; i < kYSamples; ++i) {
        SetPackedSample(record->data() + kYuv10YOffset, i, samples.y);
    }
    for (int i = 0; i < kChromaSamples; ++i) {
        SetPackedSample(record->data() + kYuv10CbOffset, i, samples.cb);
        SetPackedSample(record->data() + kYuv10CrOffset, i, samples.cr);
    }
    return record;
}

std::unique_ptr<FrameBuffer> Decode(const Yuv10Record& record) {
    auto frame = std::make_unique<FrameBuffer>();
    // The marker shows only against an expected colour or a frame from the rule; two frames made
    // here would both carry it.
    frame->fill(0xA5);  // so an unwritten byte shows
    DecodeYuv10(*frame, record.data());
    return frame;
}

// Buffer rows run from the bottom of the picture up, so bufferRow 0 is the picture's last row.
// Each pixel is three bytes in the order blue, green, red.
Bgr PixelAt(const FrameBuffer& frame, int bufferRow, int column) {
    const auto at = static_cast<std::size_t>(bufferRow * kFrameRowBytes + column * 3);
    return {frame[at], frame[at + 1], frame[at + 2]};
}

// The blanked pixels open the buffer, which puts them at the bottom left of the picture.
bool IsBlanked(int bufferRow, int column) {
    return bufferRow == 0 && column < kYuv10BlankedPixels;
}

// Byte offsets of the pixels where two frames differ.
std::vector<int> DifferingPixels(const FrameBuffer& a, const FrameBuffer& b) {
    std::vector<int> offsets;
    // Stepping by whole pixels reports a pixel once however many of its bytes differ. Offsets come
    // out ascending, so expected lists must be ascending too.
    for (int at = 0; at < kFrameBytes; at += 3) {
        if (std::memcmp(a.data() + at, b.data() + at, 3) != 0) {
            offsets.push_back(at);
        }
    }
    return offsets;
}

struct UniformCase {
    const char* name;
    Planes samples;  // 5-bit values
    Bgr expected;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const UniformCase& c, std::ostream* os) {
    *os << c.name;
}

class Yuv10UniformRecord : public testing::TestWithParam<UniformCase> {};

TEST_P(Yuv10UniformRecord, GivesOneColourEverywhereButTheSixteenBlackPixels) {
    const UniformCase& c = GetParam();
    const auto frame = Decode(*RecordOfSamples(c.samples));
    for (int row = 0; row < kFrameHeight; ++row) {
        for (int column = 0; column < kFrameWidth; ++column) {
            const Bgr want = IsBlanked(row, column) ? Bgr{0, 0, 0} : c.expected;
            // ASSERT rather than EXPECT ends the test at the first wrong pixel instead of
            // reporting up to 25,344 of them.
            ASSERT_EQ(PixelAt(*frame, row, column), want)
                << "buffer row " << row << " column " << column;
        }
    }
}

// Samples are widened by a shift of 3 before conversion, so 31 becomes 248, not 255. That is why
// all-one bits give green 248 - 120 * 0.3455 - 120 * 0.7169 = 120.5, cut to 120, while blue and
// red clamp at 255.
INSTANTIATE_TEST_SUITE_P(UniformSamplesToColours, Yuv10UniformRecord,
                         testing::Values(UniformCase{"AllZeroBits", {0, 0, 0}, {0, 135, 0}},
                                         UniformCase{"AllOneBits", {31, 31, 31}, {255, 120, 255}},
                                         UniformCase{"MidGrey", {16, 16, 16}, {128, 128, 128}}),
                         [](const testing::TestParamInfo<UniformCase>& param) {
                             // The name becomes part of the test's name, so it has to be unique in
                             // the suite and made of letters, digits and underscores.
                             return param.param.name;
                         });

// The planes fill whole bytes, so both records hold the same plane bits and can differ only in the
// bytes outside the planes.
TEST(Yuv10Decode, AllOneBytesRecordMatchesAllOneSamples) {
    auto record = std::make_unique<Yuv10Record>();
    record->fill(0xFF);
    EXPECT_EQ(*Decode(*record), *Decode(*RecordOfSamples({31, 31, 31})));
}

// One sample changed in a mid-grey record changes exactly these pixels.
struct PlacementCase {
    const char* name;
    // Selects the plane by its start in the record.
    int planeOffset;
    // Raster index within that plane: the second picture row starts at 176 for Y but at 88 for Cb
    // and Cr.
    int sampleIndex;
    // The 5-bit value replacing 16. It has to lie far enough from 16 to alter a colour after
    // truncation, or no pixel would differ.
    int sample;
    std::vector<int> changedPixelOffsets;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class Yuv10SamplePlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Yuv10SamplePlacement, ChangesOnlyItsOwnPixels) {
    const PlacementCase& c = GetParam();
    const auto grey = RecordOfSamples({16, 16, 16});
    // Starts from a copy so that the two records differ in a single sample.
    auto changed = std::make_unique<Yuv10Record>(*grey);
    SetPackedSample(changed->data() + c.planeOffset, c.sampleIndex, c.sample);
    EXPECT_EQ(DifferingPixels(*Decode(*grey), *Decode(*changed)), c.changedPixelOffsets);
}

// The top picture row is the last one in the buffer: 143 * 528.
constexpr int kTopRow = (kFrameHeight - 1) * kFrameRowBytes;  // 75,504

// Y sample 25,343 is row 143, column 175, hence buffer row 0 and offset 175 * 3 = 525. Cr sample
// 88 is the first pair of the second row, at 75,504 - 528 = 74,976 and the pixel after it. The
// last case changes the Y sample of the bottom row's first column, which is blanked, so its list
// is empty.
INSTANTIATE_TEST_SUITE_P(
    PicturePositions, Yuv10SamplePlacement,
    testing::Values(
        PlacementCase{"FirstYSampleIsTopLeft", kYuv10YOffset, 0, 31, {75504}},
        PlacementCase{"LastYSampleIsBottomRight", kYuv10YOffset, kYSamples - 1, 31, {525}},
        PlacementCase{"YSampleOfSecondRowStartsItsRow",
                      kYuv10YOffset,
                      kFrameWidth,
                      0,
                      {kTopRow - kFrameRowBytes}},
        PlacementCase{"CbSample0CoversColumns0And1", kYuv10CbOffset, 0, 0, {kTopRow, kTopRow + 3}},
        PlacementCase{"CbSample87CoversColumns174And175",
                      kYuv10CbOffset,
                      87,
                      0,
                      {kTopRow + 522, kTopRow + 525}},
        PlacementCase{"CrSample88StartsSecondRow",
                      kYuv10CrOffset,
                      88,
                      31,
                      {kTopRow - kFrameRowBytes, kTopRow - kFrameRowBytes + 3}},
        PlacementCase{
            "LastCrSampleIsBottomRightPair", kYuv10CrOffset, kChromaSamples - 1, 0, {522, 525}},
        PlacementCase{
            "BlankedCornerIgnoresItsSamples", kYuv10YOffset, kYSamples - kFrameWidth, 31, {}}),
    [](const testing::TestParamInfo<PlacementCase>& param) { return param.param.name; });

TEST(Yuv10Decode, UnreadSixteenBytesChangeNothing) {
    auto record = RecordOfSamples({5, 20, 9});
    const auto before = Decode(*record);
    // A fixed seed makes every run use the same bytes.
    std::mt19937 random(7);
    for (int i = 4; i < kYuv10YOffset; ++i) {
        (*record)[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random());
    }
    (*record)[0] = 0x55;  // nor does the tag: the link checks it, the decoder does not read it
    EXPECT_EQ(*Decode(*record), *before);
}

// Needs no marker fill, because the rule writes each pixel of the frame.
std::unique_ptr<FrameBuffer> DecodeByRule(const Yuv10Record& record) {
    auto frame = std::make_unique<FrameBuffer>();
    DecodeYuv10ByRule(*frame, record.data());
    return frame;
}

// Each way of decoding, held against the rule: the one DecodeYuv10 picks and every kernel
// this processor runs, each called directly.
struct KernelCase {
    const char* name;
    void (*decode)(FrameBuffer&, const std::uint8_t*);
    // Asked before decode is called, since a kernel may use instructions the processor lacks.
    bool (*available)();
};

void PrintTo(const KernelCase& c, std::ostream* os) {
    *os << c.name;
}

// For entries that need no processor feature to be checked first.
bool Always() {
    return true;
}

class Yuv10Kernel : public testing::TestWithParam<KernelCase> {
protected:
    // A skip raised in SetUp keeps the test body from running, so an unsupported kernel is never
    // entered.
    void SetUp() override {
        if (!GetParam().available()) {
            GTEST_SKIP() << "no such kernel on this processor";
        }
    }
    std::unique_ptr<FrameBuffer> DecodeWithKernel(const Yuv10Record& record) const {
        auto frame = std::make_unique<FrameBuffer>();
        // The rule's frame does not carry this marker, so a byte the kernel leaves unwritten shows
        // up as a difference wherever the rule gives another value.
        frame->fill(0xA5);
        GetParam().decode(*frame, record.data());
        return frame;
    }
};

TEST_P(Yuv10Kernel, MatchesTheRuleOnRandomRecords) {
    std::mt19937 random(20240611);
    auto record = std::make_unique<Yuv10Record>();
    for (int round = 0; round < 200; ++round) {
        for (auto& byte : *record) {
            byte = static_cast<std::uint8_t>(random());
        }
        // Comparing offset lists instead of whole frames makes a failure name the pixels. The
        // round number is enough to find the record again, as the seed is fixed.
        ASSERT_EQ(DifferingPixels(*DecodeWithKernel(*record), *DecodeByRule(*record)),
                  std::vector<int>{})
            << "record " << round;
    }
}

// Every (Y, Cb, Cr) sample combination, 32^3 of them, at pixels that share a chroma pair:
// three records hold them all.
TEST_P(Yuv10Kernel, MatchesTheRuleForEverySampleCombination) {
    constexpr int kCombinations = 32 * 32 * 32;
    int combination = 0;
    while (combination < kCombinations) {
        auto record = std::make_unique<Yuv10Record>();
        record->fill(0);
        for (int pair = 0; pair < kChromaSamples; ++pair) {
            // A record has 12,672 pairs, so three give 38,016 places for 32,768 combinations; the
            // modulo fills the remaining 5,248 from the start again.
            const int c = combination % kCombinations;
            // Cb takes the top five bits, Cr the middle five and Y the low five: c = 5000 gives Cb
            // 4, Cr 28 and Y 8.
            SetPackedSample(record->data() + kYuv10CbOffset, pair, c >> 10);
            SetPackedSample(record->data() + kYuv10CrOffset, pair, (c >> 5) & 31);
            SetPackedSample(record->data() + kYuv10YOffset, 2 * pair, c & 31);
            // The partner pixel gets the mirrored Y, which never equals the first. It also covers
            // what blanking hides: pairs 12,584 to 12,591 fall on the black pixels with Y 8 to 15,
            // and the next eight pairs, with the same chroma, produce those Y values here.
            SetPackedSample(record->data() + kYuv10YOffset, 2 * pair + 1, 31 - (c & 31));
            ++combination;
        }
        ASSERT_EQ(DifferingPixels(*DecodeWithKernel(*record), *DecodeByRule(*record)),
                  std::vector<int>{});
    }
}

TEST_P(Yuv10Kernel, WorksOnARecordAtTheVeryEndOfItsMemory) {
    // The record as the last bytes of an exact-size allocation: the sanitizer build catches
    // any read past it.
    auto record = std::make_unique<std::uint8_t[]>(kYuv10Bytes);
    std::mt19937 random(9);
    for (int i = 0; i < kYuv10Bytes; ++i) {
        record[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random());
    }
    // The rule takes a whole Yuv10Record, so it gets the same bytes in a copy while the kernel
    // reads the exact-size block.
    auto copy = std::make_unique<Yuv10Record>();
    std::memcpy(copy->data(), record.get(), kYuv10Bytes);
    auto frame = std::make_unique<FrameBuffer>();
    GetParam().decode(*frame, record.get());
    EXPECT_EQ(*frame, *DecodeByRule(*copy));
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, Yuv10Kernel,
    testing::Values(KernelCase{"DecodeYuv10", DecodeYuv10, Always},
                    KernelCase{"Table", DecodeYuv10ByTable, Always},
                    KernelCase{"Ssse3", DecodeYuv10BySsse3, Yuv10Ssse3KernelAvailable},
                    KernelCase{"Avx2", DecodeYuv10ByAvx2, Yuv10Avx2KernelAvailable}),
    [](const testing::TestParamInfo<KernelCase>& param) { return param.param.name; });

TEST(Yuv10Decode, PicksTheWidestKernelThisProcessorRuns) {
    // AVX2 is asked first because a processor that has it normally has SSSE3 as well.
    const char* widest = Yuv10Avx2KernelAvailable()    ? "avx2"
                         : Yuv10Ssse3KernelAvailable() ? "ssse3"
                                                       : "table";
    EXPECT_STREQ(Yuv10ChosenKernelName(), widest);
}

// Checks the yardstick itself against fixed numbers, since the kernel tests can be no better than
// the rule. The inputs are samples 0, 31 and 16 after the shift by 3. For zeros, green is 128 *
// 0.3455 + 128 * 0.7169 = 135.99, truncated to 135.
TEST(Yuv10RuleSpotCheck, WorkedGreenValues) {
    EXPECT_EQ(ConvertByRule(0, 0, 0), (Bgr{0, 135, 0}));
    EXPECT_EQ(ConvertByRule(248, 248, 248), (Bgr{255, 120, 255}));
    EXPECT_EQ(ConvertByRule(128, 128, 128), (Bgr{128, 128, 128}));
}

TEST(UnpackPlane, FollowsTheBitTableOfAGroup) {
    // Samples 1..8 packed by the table: s0 = 1 in b0 bits 0-4, s1 = 2 across b0 and b1...
    std::vector<std::uint8_t> group(5, 0);
    // Sample 1 holds 2, which lands in b0 as 2 << 5 = 64; with sample 0 that makes b0 = 65.
    for (int k = 0; k < 8; ++k) {
        SetPackedSample(group.data(), k, k + 1);
    }
    for (int k = 0; k < 8; ++k) {
        ASSERT_EQ(PackedSample(group.data(), k), k + 1);
    }
    std::vector<std::uint8_t> out(8);
    UnpackPlane(group.data(), 5, false, out.data());
    // UnpackPlane gives samples already shifted left by 3, so 1 comes out as 8 and 8 as 64.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{8, 16, 24, 32, 40, 48, 56, 64}));
}

TEST(UnpackPlane, DoublingWritesEverySampleTwice) {
    // These bytes unpack to samples 31, 7, 0, 30, 15, 0, 28, 31. No two neighbours are equal, so a
    // copy taken from the wrong sample shows.
    const std::vector<std::uint8_t> packed = {0xFF, 0x00, 0xFF, 0x00, 0xFF};
    std::vector<std::uint8_t> single(8);
    std::vector<std::uint8_t> doubled(16);
    UnpackPlane(packed.data(), 5, false, single.data());
    UnpackPlane(packed.data(), 5, true, doubled.data());
    for (std::size_t i = 0; i < single.size(); ++i) {
        EXPECT_EQ(doubled[2 * i], single[i]);
        EXPECT_EQ(doubled[2 * i + 1], single[i]);
    }
}

TEST(UnpackPlane, MatchesTheBitTableOverAWholeRandomPlane) {
    std::mt19937 random(3);
    std::vector<std::uint8_t> plane(kYuv10YBytes);
    for (auto& byte : plane) {
        byte = static_cast<std::uint8_t>(random());
    }
    std::vector<std::uint8_t> out(kYSamples);
    UnpackPlane(plane.data(), kYuv10YBytes, false, out.data());
    for (int i = 0; i < kYSamples; ++i) {
        ASSERT_EQ(out[static_cast<std::size_t>(i)], PackedSample(plane.data(), i) << 3) << i;
    }
}

// A plane length that is not a whole number of groups: the last group is read only as far
// as the plane goes (the sanitizer build catches a read past the exact-size buffer).
TEST(UnpackPlane, ShortLastGroupReadsOnlyItsOwnBytes) {
    auto packed = std::make_unique<std::uint8_t[]>(7);
    // Seven bytes hold 56 bits: samples 0 to 8 are all ones, the ninth coming from 0x1F, and the
    // rest are zero.
    const std::uint8_t bytes[7] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0x00};
    std::memcpy(packed.get(), bytes, 7);
    // The last group still yields eight outputs, with absent bytes counting as zero; the 0xEE fill
    // proves that those zeros were written.
    std::vector<std::uint8_t> out(16, 0xEE);
    UnpackPlane(packed.get(), 7, false, out.data());
    EXPECT_EQ(out, (std::vector<std::uint8_t>{248, 248, 248, 248, 248, 248, 248, 248, 248, 0, 0, 0,
                                              0, 0, 0, 0}));
}

TEST(UnpackPlane, NothingToUnpackWritesNothing) {
    std::vector<std::uint8_t> out(8, 0xEE);
    // With length 0 the null plane must not be read, and doubling must not write either.
    UnpackPlane(nullptr, 0, true, out.data());
    EXPECT_EQ(out, std::vector<std::uint8_t>(8, 0xEE));
}

}  // namespace
