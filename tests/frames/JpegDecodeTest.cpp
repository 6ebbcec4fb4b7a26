// Guards the JPEG decoder: frame layout, picture sizes, grey pictures, and every failure
// returning false without touching memory outside the frame.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "frames/JpegDecoder.h"
#include "tests/frames/JpegFixture.h"

namespace {

// Makes JPEG records in memory, damages some of them, and decodes them into a frame prefilled with
// one marker byte. For a good record the expected picture comes from DecodePlain on the same
// bytes, so the frame can be compared exactly. For a record refused early the prefill must still
// be there, which shows that nothing was written. The prefill is not zero because the decoder
// clears the part of the frame outside the picture, and zeros there would prove nothing.
constexpr std::uint8_t kUntouched = 0xA5;

std::unique_ptr<FrameBuffer> UntouchedFrame() {
    auto frame = std::make_unique<FrameBuffer>();
    frame->fill(kUntouched);
    return frame;
}

bool IsUntouched(const FrameBuffer& frame) {
    for (const std::uint8_t byte : frame) {
        if (byte != kUntouched) {
            return false;
        }
    }
    return true;
}

JpegPicture Quadrants(int width, int height) {
    JpegPicture picture;
    picture.width = width;
    picture.height = height;
    picture.quality = 95;
    // The size is captured by value because the painter is called after this function has
    // returned.
    picture.paint = [width, height](int x, int y, std::uint8_t* rgb) {
        PaintQuadrants(width, height, x, y, rgb);
    };
    return picture;
}

JpegPicture Noise(int width, int height, int components) {
    JpegPicture picture;
    picture.width = width;
    picture.height = height;
    picture.components = components;
    picture.paint = [components](int x, int y, std::uint8_t* samples) {
        for (int c = 0; c < components; ++c) {
            // The value depends on the position and the component, so swapped rows, columns or
            // colours show up. The mask keeps the low byte: x = 175, y = 143, c = 2 gives 1225 +
            // 1859 + 170 + 8 = 3262, which is stored as 190.
            samples[c] = static_cast<std::uint8_t>((x * 7 + y * 13 + c * 85 + (x * y) % 31) & 0xFF);
        }
    };
    return picture;
}

bool Decode(const std::vector<std::uint8_t>& jpeg, FrameBuffer& frame) {
    return DecodeJpeg(jpeg.data(), static_cast<int>(jpeg.size()), frame);
}

// The frame holds the plainly decoded picture at its top-left corner, bottom-up, blue, green,
// red (a grey sample three times), and zero everywhere else.
void ExpectFrameHolds(const FrameBuffer& frame, const PlainDecode& picture) {
    for (int bufferRow = 0; bufferRow < kFrameHeight; ++bufferRow) {
        // Buffer row 0 is the bottom of the frame. A picture 60 rows high therefore has its top
        // row 0 in buffer row 143 and its last row 59 in buffer row 84; in buffer rows 0 to 83
        // column stays 0 and the whole row must be zero.
        const int pictureRow = kFrameHeight - 1 - bufferRow;
        const std::uint8_t* row = frame.data() + bufferRow * kFrameRowBytes;
        int column = 0;
        if (pictureRow < picture.height) {
            for (; column < picture.width; ++column) {
                const std::uint8_t* in = picture.samples.data() +
                                         (pictureRow * picture.width + column) * picture.components;
                const std::uint8_t red = in[0];
                const std::uint8_t green = picture.components == 3 ? in[1] : in[0];
                const std::uint8_t blue = picture.components == 3 ? in[2] : in[0];
                const std::uint8_t* out = row + column * 3;
                ASSERT_TRUE(out[0] == blue && out[1] == green && out[2] == red)
                    << "picture row " << pictureRow << " column " << column;
            }
        }
        for (int at = column * 3; at < kFrameRowBytes; ++at) {
            ASSERT_EQ(row[at], 0) << "buffer row " << bufferRow << " byte " << at;
        }
    }
}

void ExpectNear(const std::uint8_t* bgr, int blue, int green, int red) {
    // JPEG is lossy even at quality 95, so flat colours are met within 6 levels and not exactly.
    EXPECT_NEAR(bgr[0], blue, 6);
    EXPECT_NEAR(bgr[1], green, 6);
    EXPECT_NEAR(bgr[2], red, 6);
}

TEST(JpegDecode, CameraSizedColourPictureFillsTheFrameBottomUpInBlueGreenRed) {
    const auto jpeg = EncodeJpeg(Quadrants(kFrameWidth, kFrameHeight));
    auto frame = UntouchedFrame();
    ASSERT_TRUE(Decode(jpeg, *frame));
    ExpectFrameHolds(*frame, DecodePlain(jpeg));
    // A row takes 176 * 3 = 528 bytes, so the top row starts at 143 * 528 = 75504 and the frame
    // ends at 144 * 528 = 76032. The last pixel of the bottom row is at 528 - 3 = 525.
    ExpectNear(frame->data() + 75504, 0, 0, 255);      // top-left: red
    ExpectNear(frame->data() + 76032 - 3, 0, 255, 0);  // top-right: green
    ExpectNear(frame->data() + 0, 255, 0, 0);          // bottom-left: blue
    ExpectNear(frame->data() + 525, 255, 255, 255);    // bottom-right: white
}

struct LayoutCase {
    const char* name;
    int width;
    int height;
    int components;
    bool progressive;
    int restartRows;
};

// GoogleTest finds this by argument type and prints the case's name in a failure, not the raw
// bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(JpegLayout, FrameHoldsTheLibrarysPictureAtTopLeft) {
    const LayoutCase& c = GetParam();
    JpegPicture picture = Noise(c.width, c.height, c.components);
    picture.progressive = c.progressive;
    picture.restartRows = c.restartRows;
    const auto jpeg = EncodeJpeg(picture);
    auto frame = UntouchedFrame();
    ASSERT_TRUE(Decode(jpeg, *frame));
    ExpectFrameHolds(*frame, DecodePlain(jpeg));
}

// The case names become part of the test names, so they have to be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, JpegLayout,
                         testing::Values(LayoutCase{"Colour176x144", 176, 144, 3, false, 0},
                                         LayoutCase{"Progressive176x144", 176, 144, 3, true, 0},
                                         LayoutCase{"RestartMarkers176x144", 176, 144, 3, false, 1},
                                         // 525 bytes of pixels and 3 zero bytes a row
                                         LayoutCase{"OddWidth175x144", 175, 144, 3, false, 0},
                                         LayoutCase{"Grey176x144", 176, 144, 1, false, 0},
                                         LayoutCase{"GreyOddSize97x33", 97, 33, 1, false, 0},
                                         LayoutCase{"Smaller100x60", 100, 60, 3, false, 0},
                                         LayoutCase{"OnePixel", 1, 1, 3, false, 0},
                                         LayoutCase{"OneFullRow176x1", 176, 1, 3, false, 0},
                                         LayoutCase{"OneFullColumn1x144", 1, 144, 3, false, 0}),
                         [](const testing::TestParamInfo<LayoutCase>& param) {
                             return param.param.name;
                         });

struct TooLargeCase {
    const char* name;
    int width;
    int height;
    int components;
};

void PrintTo(const TooLargeCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegTooLarge : public testing::TestWithParam<TooLargeCase> {};

// The size is refused before any output: a picture one column or one row too large must leave the
// prefill intact, not arrive cropped.
TEST_P(JpegTooLarge, FailsWithoutWritingAnything) {
    const TooLargeCase& c = GetParam();
    const auto jpeg = EncodeJpeg(Noise(c.width, c.height, c.components));
    auto frame = UntouchedFrame();
    EXPECT_FALSE(Decode(jpeg, *frame));
    EXPECT_TRUE(IsUntouched(*frame));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, JpegTooLarge,
    testing::Values(TooLargeCase{"OneColumnTooWide", 177, 144, 3},
                    TooLargeCase{"OneRowTooTall", 176, 145, 3},
                    TooLargeCase{"DoubleSize", 352, 288, 3},
                    // would fit the frame's 76,032 bytes as one long row, but not its shape
                    TooLargeCase{"LongThinRow", 25000, 1, 3},
                    TooLargeCase{"GreyDoubleSize", 352, 288, 1}),
    [](const testing::TestParamInfo<TooLargeCase>& param) { return param.param.name; });

std::vector<std::uint8_t> GoodJpeg() {
    return EncodeJpeg(Noise(kFrameWidth, kFrameHeight, 3));
}

// Looks for the byte pair FF, marker and returns its index, or the size when there is none. Inside
// compressed data an FF that belongs to the data is followed by a zero, so it is not taken for a
// marker. Writing the condition as i + 1 keeps an empty vector from wrapping below zero.
std::size_t FindMarker(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker) {
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) {
            return i;
        }
    }
    return jpeg.size();
}

// Records that stop the decoder early: false, and the frame keeps what it held.
struct BrokenCase {
    const char* name;
    std::vector<std::uint8_t> record;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegBrokenRecord : public testing::TestWithParam<BrokenCase> {};

TEST_P(JpegBrokenRecord, FailsAndLeavesTheFrameAlone) {
    const BrokenCase& c = GetParam();
    auto frame = UntouchedFrame();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Decode(c.record, *frame));
    // Counted by the caller; a line a frame would flood the terminal of a broken stream.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(IsUntouched(*frame));
}

std::vector<BrokenCase> BrokenRecords() {
    const auto good = GoodJpeg();
    // DA starts the scan header, the last header before the compressed data; the cut records below
    // are measured from here.
    const std::size_t scan = FindMarker(good, 0xDA);
    std::mt19937 random(11);
    std::vector<std::uint8_t> noise(2000);
    for (auto& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    // A three-component scan header is 2 marker bytes plus 12 of length and contents, 14 together,
    // so scan + 15 keeps one byte of compressed data. The middle cut keeps half of what lies
    // between the scan marker and the end.
    return {
        {"SixteenZeroBytes", std::vector<std::uint8_t>(16, 0)},
        {"RandomBytes", noise},
        {"StartMarkerOnly", {0xFF, 0xD8}},
        {"HeaderWithoutScan", {good.begin(), good.begin() + static_cast<long>(scan)}},
        {"StopsInTheMiddleOfTheCompressedData",
         {good.begin(), good.begin() + static_cast<long>(scan + (good.size() - scan) / 2)}},
        {"StopsOneByteAfterTheScanHeader",
         {good.begin(), good.begin() + static_cast<long>(scan + 15)}},
    };
}

INSTANTIATE_TEST_SUITE_P(Records, JpegBrokenRecord, testing::ValuesIn(BrokenRecords()),
                         [](const testing::TestParamInfo<BrokenCase>& param) {
                             return param.param.name;
                         });

TEST(JpegDecode, CmykPictureFailsWithoutPrintingTheLibrarysMessage) {
    // Four components at a size that fits the frame: it is the colour format that is refused here,
    // not the dimensions.
    const auto jpeg = EncodeJpeg(Noise(kFrameWidth, kFrameHeight, 4));
    auto frame = UntouchedFrame();
    testing::internal::CaptureStderr();
    const bool decoded = Decode(jpeg, *frame);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(decoded);
    EXPECT_TRUE(IsUntouched(*frame));
    EXPECT_EQ(messages, "");
}

// A warning (here: stray bytes before a marker) still decodes the whole picture, but the
// frame counts as failed.
TEST(JpegDecode, WarningWritesThePictureButReportsFailure) {
    const auto good = GoodJpeg();
    std::vector<std::uint8_t> stray = good;
    const std::size_t scan = FindMarker(stray, 0xDA);
    // The bytes go right in front of the scan marker, where the library skips them with a warning
    // and finds the rest unharmed. That is why the frame is compared with the decode of the clean
    // record.
    stray.insert(stray.begin() + static_cast<long>(scan), {0x12, 0x34, 0x56});
    auto frame = UntouchedFrame();
    testing::internal::CaptureStderr();
    const bool decoded = Decode(stray, *frame);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(decoded);
    ExpectFrameHolds(*frame, DecodePlain(good));
}

TEST(JpegDecode, MissingEndMarkerFails) {
    auto jpeg = GoodJpeg();
    // The last two bytes are the end marker FF D9; the compressed data before them is complete.
    jpeg.resize(jpeg.size() - 2);
    auto frame = UntouchedFrame();
    EXPECT_FALSE(Decode(jpeg, *frame));
}

TEST(JpegDecode, EmptyRecordFails) {
    const std::uint8_t byte = 0;
    auto frame = UntouchedFrame();
    // A null pointer is refused even with a positive length, and a valid pointer is refused with a
    // length of 0 or below.
    EXPECT_FALSE(DecodeJpeg(nullptr, 100, *frame));
    EXPECT_FALSE(DecodeJpeg(&byte, 0, *frame));
    EXPECT_FALSE(DecodeJpeg(&byte, -5, *frame));
    EXPECT_TRUE(IsUntouched(*frame));
}

// No state carries over: a failure between two good frames changes neither.
TEST(JpegDecode, FailureLeavesNextDecodeUnaffected) {
    const auto good = GoodJpeg();
    auto first = UntouchedFrame();
    ASSERT_TRUE(Decode(good, *first));
    auto scratch = UntouchedFrame();
    // One failure comes at the first bytes, the other after a readable header, so state left at
    // either stage would show in the second good decode.
    EXPECT_FALSE(Decode(std::vector<std::uint8_t>(16, 0), *scratch));
    EXPECT_FALSE(Decode(EncodeJpeg(Noise(kFrameWidth, kFrameHeight, 4)), *scratch));
    auto second = UntouchedFrame();
    ASSERT_TRUE(Decode(good, *second));
    EXPECT_EQ(*first, *second);
}

// Every prefix of a good record: none may crash or write outside the frame (the sanitizer
// build checks the latter); all but the whole record fail.
TEST(JpegDecode, EveryTruncationFailsSafely) {
    const auto good = EncodeJpeg(Noise(48, 32, 3));
    // Length 0 belongs to EmptyRecordFails and the full length would succeed, so the loop runs
    // from 1 to one byte short. At the last step just half of the end marker is missing.
    for (std::size_t length = 1; length < good.size(); ++length) {
        auto frame = std::make_unique<FrameBuffer>();
        testing::internal::CaptureStderr();
        const bool decoded = DecodeJpeg(good.data(), static_cast<int>(length), *frame);
        // The text is dropped, but the call is needed: it ends the capture before the next turn
        // begins another.
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(decoded) << "length " << length;
    }
}

}  // namespace
