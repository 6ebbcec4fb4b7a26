/*
 * Decodes a YUV10 record one sample at a time, as the reference that the tests hold the real
 * decoder against. DecodeYuv10ByRule unpacks the three planes into 8-bit values, doubling the
 * chroma to one value a pixel, then converts each pixel and stores it bottom row first.
 * SetPackedSample builds test records and reaches the bits by a different route from PackedSample,
 * so the two check each other.
 */
#include "tests/frames/Yuv10Rule.h"

#include <vector>

#include "frames/Yuv10.h"

namespace {

// The bit table of the record format, one line a sample.
int SampleOfGroup(const std::uint8_t* b, int k) {
    // Sample k takes bits 5k to 5k + 4 of the group, lowest byte first. Sample 3 starts at bit 15:
    // the top bit of b[1], then the low four of b[2].
    switch (k) {
        case 0:
            return b[0] & 31;
        case 1:
            return (b[0] >> 5) | ((b[1] & 3) << 3);
        case 2:
            return (b[1] >> 2) & 31;
        case 3:
            return (b[1] >> 7) | ((b[2] & 15) << 1);
        case 4:
            return (b[2] >> 4) | ((b[3] & 1) << 4);
        case 5:
            return (b[3] >> 1) & 31;
        case 6:
            return (b[3] >> 6) | ((b[4] & 7) << 2);
        default:
            return b[4] >> 3;
    }
}

std::uint8_t TruncateAndClamp(double value) {
    // The cast drops the fraction toward zero, so 135.99 gives 135. Clamping follows on the int,
    // as values such as -227 or 461 do not fit a byte.
    const int truncated = static_cast<int>(value);
    return static_cast<std::uint8_t>(truncated < 0 ? 0 : (truncated > 255 ? 255 : truncated));
}

std::vector<int> UnpackByTable(const std::uint8_t* plane, int samples, bool doubling) {
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(doubling ? 2 * samples : samples));
    for (int i = 0; i < samples; ++i) {
        const int value = PackedSample(plane, i) << 3;
        out.push_back(value);
        if (doubling) {
            out.push_back(value);
        }
    }
    return out;
}

}  // namespace

int PackedSample(const std::uint8_t* plane, int index) {
    // Eight samples fill five bytes: index 88 is sample 0 of the group at byte 55.
    return SampleOfGroup(plane + (index / 8) * 5, index % 8);
}

void SetPackedSample(std::uint8_t* plane, int index, int sample) {
    // Through the 40-bit reading of the group; the rule above reads it back by the table.
    std::uint8_t* group = plane + (index / 8) * 5;
    // Rewrites the whole group, so all five bytes must belong to the buffer; the other seven
    // samples keep their values.
    std::uint64_t bits = 0;
    for (int i = 0; i < 5; ++i) {
        bits |= static_cast<std::uint64_t>(group[i]) << (8 * i);
    }
    const int shift = 5 * (index % 8);
    // The old sample is cleared first, or its bits would merge with the new ones.
    bits &= ~(std::uint64_t{31} << shift);
    bits |= static_cast<std::uint64_t>(sample & 31) << shift;
    for (int i = 0; i < 5; ++i) {
        group[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

Bgr ConvertByRule(int y, int cb, int cr) {
    const int db = cb - 128;
    const int dr = cr - 128;
    const double blue = y + db * 1.779;
    double green = y - db * 0.3455;
    green = green - dr * 0.7169;
    const double red = y + dr * 1.4075;
    return {TruncateAndClamp(blue), TruncateAndClamp(green), TruncateAndClamp(red)};
}

void DecodeYuv10ByRule(FrameBuffer& frame, const std::uint8_t* record) {
    const int pixels = kFrameWidth * kFrameHeight;
    const std::vector<int> y = UnpackByTable(record + kYuv10YOffset, pixels, false);
    const std::vector<int> cb = UnpackByTable(record + kYuv10CbOffset, pixels / 2, true);
    const std::vector<int> cr = UnpackByTable(record + kYuv10CrOffset, pixels / 2, true);
    for (int row = 0; row < kFrameHeight; ++row) {
        for (int column = 0; column < kFrameWidth; ++column) {
            const auto i = static_cast<std::size_t>(row * kFrameWidth + column);
            const Bgr pixel = ConvertByRule(y[i], cb[i], cr[i]);
            // Picture row 1, column 0 goes to 142 * 528 = 74,976.
            const auto at =
                static_cast<std::size_t>((kFrameHeight - 1 - row) * kFrameRowBytes + column * 3);
            frame[at] = pixel.blue;
            frame[at + 1] = pixel.green;
            frame[at + 2] = pixel.red;
        }
    }
    // Runs last because the loop above has already put colours in these pixels.
    for (int i = 0; i < kYuv10BlankedPixels * 3; ++i) {
        frame[static_cast<std::size_t>(i)] = 0;
    }
}
