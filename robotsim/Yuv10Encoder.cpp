/*
 * Converts an RGB picture to five-bit samples and packs them into one camera record. EncodeYuv10
 * fills three sample planes with RgbToYuv5, then PackPlane squeezes each into its place behind the
 * 20-byte header.
 */
#include "robotsim/Yuv10Encoder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr int kChromaWidth = kWidth / 2;
// The offsets follow from the plane sizes: 176 * 144 luma samples take 15840 bytes, so Cb starts
// at 20 + 15840 = 15860. A chroma plane takes 7920, which puts Cr at 23780 and the end at 31700.
constexpr int kYOffset = 20;
constexpr int kCbOffset = 15860;
constexpr int kCrOffset = 23780;

std::uint8_t ToFiveBits(double eightBit) {
    // 255 / 8 rounds to 32, one more than five bits hold, so the brightest values need the clamp.
    return static_cast<std::uint8_t>(std::clamp(std::lround(eightBit / 8.0), 0L, 31L));
}

}  // namespace

void PackPlane(const std::uint8_t* samples, int count, std::uint8_t* packed) {
    for (int group = 0; group < count / 8; ++group) {
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) {
            // Eight samples make 40 bits, the first one lowest: samples 1 and 2 in front give 1 +
            // 2 * 32 = 65 as the first byte. The mask keeps a larger value from spilling into its
            // neighbour.
            bits |= static_cast<std::uint64_t>(samples[group * 8 + k] & 0x1F) << (5 * k);
        }
        for (int b = 0; b < 5; ++b) {
            packed[group * 5 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
        }
    }
}

// Grey has no colour difference, so cb and cr come to 128, or 16 in five bits; white gives 31, 16,
// 16.
Yuv5 RgbToYuv5(double red, double green, double blue) {
    const double y = 0.299 * red + 0.587 * green + 0.114 * blue;
    const double cb = (blue - y) / 1.779 + 128.0;
    const double cr = (red - y) / 1.4075 + 128.0;
    return {ToFiveBits(y), ToFiveBits(cb), ToFiveBits(cr)};
}

std::vector<std::uint8_t> EncodeYuv10(const RgbImage& image, std::uint32_t tag,
                                      std::uint32_t frameNumber) {
    if (image.width != kWidth || image.height != kHeight ||
        image.rgb.size() != static_cast<std::size_t>(kWidth * kHeight * 3)) {
        return {};
    }
    std::vector<std::uint8_t> lumaSamples(kWidth * kHeight);
    std::vector<std::uint8_t> cbSamples(kChromaWidth * kHeight);
    std::vector<std::uint8_t> crSamples(kChromaWidth * kHeight);
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            const std::uint8_t* pixel = image.Pixel(column, row);
            lumaSamples[static_cast<std::size_t>(row * kWidth + column)] =
                RgbToYuv5(pixel[0], pixel[1], pixel[2]).y;
        }
        // Each chroma sample covers two pixels: take the colour of their average.
        for (int pair = 0; pair < kChromaWidth; ++pair) {
            const std::uint8_t* left = image.Pixel(2 * pair, row);
            const std::uint8_t* right = image.Pixel(2 * pair + 1, row);
            // Averaging comes before the conversion, so rounding to five bits happens once.
            const Yuv5 average = RgbToYuv5((left[0] + right[0]) / 2.0, (left[1] + right[1]) / 2.0,
                                           (left[2] + right[2]) / 2.0);
            cbSamples[static_cast<std::size_t>(row * kChromaWidth + pair)] = average.cb;
            crSamples[static_cast<std::size_t>(row * kChromaWidth + pair)] = average.cr;
        }
    }
    std::vector<std::uint8_t> record(kYuv10RecordBytes, 0);
    WriteLe32(record.data(), tag);
    WriteLe32(record.data() + 4, frameNumber);
    PackPlane(lumaSamples.data(), kWidth * kHeight, record.data() + kYOffset);
    PackPlane(cbSamples.data(), kChromaWidth * kHeight, record.data() + kCbOffset);
    PackPlane(crSamples.data(), kChromaWidth * kHeight, record.data() + kCrOffset);
    return record;
}
