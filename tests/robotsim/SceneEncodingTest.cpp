// Guards the scene's pictures and maps: YUV10 packing and colours as the decoder reads them,
// JPEG streams libjpeg decodes back into the scene, colour maps that match the objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "link/Protocol.h"
#include "robotsim/JpegEncoder.h"
#include "robotsim/Scene.h"
#include "robotsim/SceneColorMap.h"
#include "robotsim/Yuv10Encoder.h"

namespace {

// The 5 bits of sample k of a group, read as the decoder's table reads them.
int UnpackedSample(const std::uint8_t* group, int k) {
    // Joins the five bytes into one 40-bit number, lowest byte first, so that sample k sits at
    // bits 5k to 5k+4. Sample 3, for instance, takes bits 15 to 19: the top bit of byte 1 and the
    // low four bits of byte 2.
    std::uint64_t bits = 0;
    for (int b = 0; b < 5; ++b) {
        bits |= static_cast<std::uint64_t>(group[b]) << (8 * b);
    }
    return static_cast<int>((bits >> (5 * k)) & 0x1F);
}

// The decoder's colour rule for one pixel, from 5-bit samples.
std::array<int, 3> DecodedRgb(int y5, int cb5, int cr5) {
    // Shifting by 3 brings 5 bits back to the 8-bit scale, so the brightest sample, 31, becomes
    // 248 and not 255. A chroma sample of 16 becomes 128, which is no colour offset at all.
    const double y = y5 << 3;
    const double db = (cb5 << 3) - 128;
    const double dr = (cr5 << 3) - 128;
    const auto clamp = [](double v) { return std::clamp(static_cast<int>(v), 0, 255); };
    return {clamp(y + dr * 1.4075), clamp(y - db * 0.3455 - dr * 0.7169), clamp(y + db * 1.779)};
}

// Mean absolute difference per sample between two RGB pictures of the same size.
double MeanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // The length of a decides how far both are read, so b must be at least as long. An empty a
    // gives 0/0, which is NaN; every less-than check on it is false, so a picture that failed to
    // decode cannot pass as a perfect match.
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(a[i] - b[i]);
    }
    return sum / static_cast<double>(a.size());
}

// Sizes stay 0 if the header could not be read. The samples lie row by row with the components of
// a pixel side by side, and are left empty if libjpeg gave a warning.
struct DecodedJpeg {
    int width = 0, height = 0, components = 0;
    std::vector<std::uint8_t> samples;
};

// Keeps libjpeg from printing to standard error. Warnings are still counted in num_warnings, which
// DecompressJpeg looks at in the end.
void ThrowAway(j_common_ptr) {}

DecodedJpeg DecompressJpeg(const std::vector<std::uint8_t>& stream) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before jpeg_create_decompress, which already reports its
    // own errors through it.
    info.err = jpeg_std_error(&errors);
    errors.output_message = ThrowAway;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
    DecodedJpeg decoded;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
        jpeg_start_decompress(&info);
        // The output fields are final only after jpeg_start_decompress, so the sample buffer
        // cannot be sized earlier.
        decoded.width = static_cast<int>(info.output_width);
        decoded.height = static_cast<int>(info.output_height);
        decoded.components = info.output_components;
        decoded.samples.resize(info.output_width * info.output_height *
                               static_cast<unsigned>(info.output_components));
        // jpeg_read_scanlines moves output_scanline forward, which both ends the loop and gives
        // the place of the next row. For 176 pixels of 3 components, row 2 starts at byte 1056.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row =
                decoded.samples.data() + info.output_scanline * info.output_width *
                                             static_cast<unsigned>(info.output_components);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    // libjpeg treats damaged data as a warning and carries on with made-up samples, so a single
    // warning discards the picture. The count lives in errors, not in info, and can be read after
    // the destroy call.
    if (errors.num_warnings != 0) {
        decoded.samples.clear();
    }
    return decoded;
}

// Where each plane starts in a record. The Y plane has 176 x 144 samples, packed 8 to 5 bytes,
// which is 15840 bytes after the first 20. Each chroma plane has 88 x 144 samples, or 7920 bytes,
// so Cr starts at 15860 + 7920 = 23780.
constexpr int kYOffset = 20;
constexpr int kCbOffset = 15860;
constexpr int kCrOffset = 23780;

}  // namespace

TEST(Yuv10Encoding, PacksEightSamplesToFiveBytesLeastSignificantFirst) {
    // Each sample alone at 31 shows exactly which bits it occupies.
    const std::array<std::array<std::uint8_t, 5>, 8> expected = {{
        {0x1F, 0x00, 0x00, 0x00, 0x00},  // s0: b0 bits 0-4
        {0xE0, 0x03, 0x00, 0x00, 0x00},  // s1: b0 bits 5-7, b1 bits 0-1
        {0x00, 0x7C, 0x00, 0x00, 0x00},  // s2: b1 bits 2-6
        {0x00, 0x80, 0x0F, 0x00, 0x00},  // s3: b1 bit 7, b2 bits 0-3
        {0x00, 0x00, 0xF0, 0x01, 0x00},  // s4: b2 bits 4-7, b3 bit 0
        {0x00, 0x00, 0x00, 0x3E, 0x00},  // s5: b3 bits 1-5
        {0x00, 0x00, 0x00, 0xC0, 0x07},  // s6: b3 bits 6-7, b4 bits 0-2
        {0x00, 0x00, 0x00, 0x00, 0xF8},  // s7: b4 bits 3-7
    }};
    for (int k = 0; k < 8; ++k) {
        std::array<std::uint8_t, 8> samples{};
        samples[static_cast<std::size_t>(k)] = 31;
        std::array<std::uint8_t, 5> packed{};
        PackPlane(samples.data(), 8, packed.data());
        EXPECT_EQ(packed, expected[static_cast<std::size_t>(k)]) << "sample " << k;
    }
}

TEST(Yuv10Encoding, ColoursComeBackThroughTheDecodersRule) {
    struct Case {
        std::array<int, 3> rgb;
        // The largest error allowed per channel. White can come back no brighter than 248, 7 below
        // 255. Strong colours need more room, as one chroma step is 8 and the decoder multiplies
        // it by up to 1.779, about 14 in blue.
        int tolerance;
    };
    const Case cases[] = {
        {{128, 128, 128}, 0},  // mid grey is exactly 16, 16, 16
        {{0, 0, 0}, 8},        {{255, 255, 255}, 8}, {{255, 81, 146}, 14},
        {{214, 158, 122}, 14}, {{225, 28, 24}, 14},  {{176, 186, 196}, 12},
    };
    for (const Case& c : cases) {
        const Yuv5 yuv = RgbToYuv5(c.rgb[0], c.rgb[1], c.rgb[2]);
        const auto back = DecodedRgb(yuv.y, yuv.cb, yuv.cr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(back[static_cast<std::size_t>(i)], c.rgb[static_cast<std::size_t>(i)],
                        c.tolerance)
                << "colour " << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2] << " channel " << i;
        }
    }
    // Checks the samples themselves, where the loop above only sees the colour they decode to.
    const Yuv5 grey = RgbToYuv5(128, 128, 128);
    EXPECT_EQ(grey.y, 16);
    EXPECT_EQ(grey.cb, 16);
    EXPECT_EQ(grey.cr, 16);
}

TEST(Yuv10Encoding, SceneRecordDecodesBackToTheScene) {
    const Scene scene(1);
    const RgbImage picture = scene.Render(1.0);
    const auto record = EncodeYuv10(picture, kYuv10Tag, 7);
    ASSERT_EQ(record.size(), static_cast<std::size_t>(kYuv10RecordBytes));
    // The tag is stored in the first four bytes, lowest byte first.
    EXPECT_EQ(ReadLe32(record.data()), kYuv10Tag);

    std::vector<std::uint8_t> decoded(picture.rgb.size());
    for (int row = 0; row < kSceneHeight; ++row) {
        for (int column = 0; column < kSceneWidth; ++column) {
            // Chroma is halved across but not down, so two neighbouring pixels share one chroma
            // sample. Row 1, column 5 gives y = 181, which is sample 5 of the group at byte 110,
            // and c = 90, which is sample 2 of the group at byte 55.
            const int y = row * 176 + column;
            const int c = row * 88 + column / 2;
            const auto rgb =
                DecodedRgb(UnpackedSample(record.data() + kYOffset + y / 8 * 5, y % 8),
                           UnpackedSample(record.data() + kCbOffset + c / 8 * 5, c % 8),
                           UnpackedSample(record.data() + kCrOffset + c / 8 * 5, c % 8));
            for (int i = 0; i < 3; ++i) {
                decoded[static_cast<std::size_t>(y * 3 + i)] =
                    static_cast<std::uint8_t>(rgb[static_cast<std::size_t>(i)]);
            }
        }
    }
    // A mean is used because single pixels at colour edges can be far off, where a pair shares its
    // chroma.
    EXPECT_LT(MeanDifference(decoded, picture.rgb), 8.0);
    // The top-left pixel is wall, the first Y sample of the record.
    EXPECT_NEAR(decoded[0], picture.rgb[0], 12);
}

TEST(Yuv10Encoding, RefusesPicturesOfAnotherSize) {
    // One column too few is enough for a refusal, which shows as an empty record.
    EXPECT_TRUE(EncodeYuv10(RgbImage(175, 144)).empty());
    EXPECT_TRUE(EncodeYuv10(RgbImage()).empty());
}

TEST(JpegEncoding, SceneFrameDecodesBackToTheScene) {
    const Scene scene(3);
    for (const double seconds : {0.0, 5.0, 13.0}) {
        const RgbImage picture = scene.Render(seconds);
        const auto stream = EncodeJpeg(picture);
        ASSERT_GE(stream.size(), static_cast<std::size_t>(kJpegMinBytes));
        EXPECT_LE(stream.size(), static_cast<std::size_t>(kJpegMaxBytes));
        const DecodedJpeg decoded = DecompressJpeg(stream);
        // The size must match before the pictures are compared, because MeanDifference reads both
        // up to the length of the decoded one.
        ASSERT_EQ(decoded.width, 176);
        ASSERT_EQ(decoded.height, 144);
        ASSERT_EQ(decoded.components, 3);
        EXPECT_LT(MeanDifference(decoded.samples, picture.rgb), 6.0) << "at " << seconds << " s";
    }
}

TEST(JpegEncoding, GreyPicturesAndBadSizes) {
    const std::vector<std::uint8_t> grey(40 * 30, 100);
    // The raw overload takes width, height, components per pixel and quality. One component must
    // give a true grey stream, not a colour one.
    const auto stream = EncodeJpeg(grey.data(), 40, 30, 1, 90);
    const DecodedJpeg decoded = DecompressJpeg(stream);
    EXPECT_EQ(decoded.components, 1);
    EXPECT_EQ(decoded.width, 40);
    EXPECT_TRUE(EncodeJpeg(grey.data(), 0, 30, 1, 90).empty());
    // One and three components work, two do not, and the refusal is an empty stream as for a width
    // of 0.
    EXPECT_TRUE(EncodeJpeg(grey.data(), 40, 30, 2, 90).empty());
    EXPECT_TRUE(EncodeJpeg(RgbImage(10, 10) = RgbImage{}, 75).empty());
}

TEST(SceneColorMap, ChannelsFollowTheObjects) {
    const Scene scene(1);
    // A moment with the ball and the hand in view, well apart.
    SceneState state;
    // Stops at the first fitting moment and leaves it in state. The sideways gap of 45 pixels
    // beyond the ball's radius keeps the hand off the ball's centre, where the pink check looks.
    // The asserts after the loop catch a last state that lacks either object.
    for (double t = 0; t < 200; t += 0.5) {
        state = scene.At(t);
        if (state.hand.visible && state.ball.visible &&
            std::abs(state.ball.x - state.hand.x) > state.ball.radius + 45) {
            break;
        }
    }
    ASSERT_TRUE(state.hand.visible);
    ASSERT_TRUE(state.ball.visible);
    const auto map = MakeColorMap(scene, state);
    ASSERT_EQ(map.size(), static_cast<std::size_t>(kColorMapBytes));
    // Turns picture coordinates into a map byte: each cell covers 2 x 2 pixels, 88 cells to a row,
    // and holds one bit per channel. The point (30, 110) is cell 55 * 88 + 15 = 4855.
    const auto cell = [&map](double x, double y) {
        return map[static_cast<std::size_t>(static_cast<int>(y / 2) * 88 +
                                            static_cast<int>(x / 2))];
    };
    EXPECT_TRUE(cell(state.ball.x, state.ball.y) & (1 << SceneChannel::Pink));
    EXPECT_TRUE(cell(state.hand.x, state.hand.y) & (1 << SceneChannel::Flesh));
    EXPECT_TRUE(cell(30, 110) & (1 << SceneChannel::Red));  // the red block
    // The channels have to tell the red block from the pink ball, though both are reddish.
    EXPECT_EQ(cell(30, 110) & (1 << SceneChannel::Pink), 0);
    // Where the wall meets the floor.
    EXPECT_TRUE((cell(100, 38) | cell(100, 40)) & (1 << SceneChannel::Edge));

    int pink = 0;
    for (const auto bits : map) {
        pink += (bits >> SceneChannel::Pink) & 1;
    }
    // The ball's disc, in cells of 2 x 2 pixels (partly hidden behind the hand at most).
    const double disc = 3.14159 * state.ball.radius * state.ball.radius / 4;
    // A cell covers four pixels, hence the division by 4 above. A radius of 20 would give about
    // 314 cells, so between 95 and 408 pink ones would pass.
    EXPECT_GT(pink, disc * 0.3);
    EXPECT_LT(pink, disc * 1.3);
}

TEST(SceneColorMap, NoPinkWhileTheBallIsOutOfView) {
    const Scene scene(1);
    // Stays negative until a moment is found, which ends the search and lets the assert below tell
    // that none was.
    double outOfView = -1;
    for (double t = 0; t < 20 && outOfView < 0; t += 0.1) {
        // Also wants the centre more than 30 pixels past the right edge, so the ball is well clear
        // of the picture and not just leaving it.
        if (!scene.At(t).ball.visible && scene.At(t).ball.x > kSceneWidth + 30) {
            outOfView = t;
        }
    }
    ASSERT_GE(outOfView, 0) << "the ball never leaves the picture";
    const auto map = MakeColorMap(scene, scene.At(outOfView));
    for (const auto bits : map) {
        // An ASSERT stops at the first bad cell, where an EXPECT could report thousands.
        ASSERT_EQ(bits & (1 << SceneChannel::Pink), 0);
    }
}
