#include <array>
#include <cstring>

#include "frames/Yuv10.h"
#include "frames/Yuv10Kernels.h"
#include "frames/Yuv10Samples.h"

namespace {

constexpr int kSampleValues = 32;                                                   // 5-bit samples
constexpr int kYRowBytes = kFrameWidth / kYuv10SamplesPerGroup * kYuv10GroupBytes;  // 110
constexpr int kChromaRowBytes = kYuv10ChromaWidth / kYuv10SamplesPerGroup * kYuv10GroupBytes;  // 55

std::uint8_t TruncateAndClamp(double value) {
    const int truncated = static_cast<int>(value);  // toward zero; |value| < 600 always
    if (truncated < 0) {
        return 0;
    }
    if (truncated > 255) {
        return 255;
    }
    return static_cast<std::uint8_t>(truncated);
}

// One pixel by the conversion rule, packed as blue | green << 8 | red << 16.
std::uint32_t ConvertPixel(int y, int cb, int cr) {
    const int db = cb - 128;
    const int dr = cr - 128;
    const double blue = y + db * 1.779;
    const double greenPartial = y - db * 0.3455;
    const double green = greenPartial - dr * 0.7169;
    const double red = y + dr * 1.4075;
    return TruncateAndClamp(blue) | (static_cast<std::uint32_t>(TruncateAndClamp(green)) << 8) |
           (static_cast<std::uint32_t>(TruncateAndClamp(red)) << 16);
}

// Every sample takes one of 32 values, so every pixel is one of 32^3: the rule is evaluated
// once for each and the decoder only looks pixels up. Index ((cb * 32 + cr) * 32 + y) on
// the 5-bit samples, so the two pixels sharing a chroma pair read one 32-entry run.
using PixelTable = std::array<std::uint32_t, kSampleValues * kSampleValues * kSampleValues>;

PixelTable BuildPixelTable() {
    PixelTable table{};
    for (int cb = 0; cb < kSampleValues; ++cb) {
        for (int cr = 0; cr < kSampleValues; ++cr) {
            for (int y = 0; y < kSampleValues; ++y) {
                const auto index =
                    static_cast<std::size_t>((cb * kSampleValues + cr) * kSampleValues + y);
                table[index] = ConvertPixel(y << 3, cb << 3, cr << 3);
            }
        }
    }
    return table;
}

const PixelTable& Pixels() {
    static const PixelTable s_table = BuildPixelTable();
    return s_table;
}

// Eight pixels from one Y group and the four chroma pairs that cover them. Each pixel pair is
// stored as one 8-byte write: 6 bytes of pixels and 2 that the next write replaces, so the
// destination needs 2 spare bytes after its 24.
inline void DecodeEightPixels(const std::uint32_t* table, std::uint64_t yBits, std::uint64_t cbBits,
                              std::uint64_t crBits, std::uint8_t* out) {
#pragma GCC unroll 4
    for (int pair = 0; pair < 4; ++pair) {
        const unsigned chroma = (Yuv10SampleOf(cbBits, pair) << 5) | Yuv10SampleOf(crBits, pair);
        const std::uint32_t* run = table + (chroma << 5);
        const std::uint64_t left = run[Yuv10SampleOf(yBits, 2 * pair)];
        const std::uint64_t right = run[Yuv10SampleOf(yBits, 2 * pair + 1)];
        const std::uint64_t both = left | (right << 24);
        std::memcpy(out + 6 * pair, &both, sizeof both);
    }
}

// One picture row into 528 bytes at out; writes 2 spare bytes after them.
void DecodeRow(const std::uint32_t* table, const std::uint8_t* yRow, const std::uint8_t* cbRow,
               const std::uint8_t* crRow, std::uint8_t* out) {
    for (int group = 0; group < kYuv10ChromaWidth / kYuv10SamplesPerGroup; ++group) {
        const std::uint64_t cbBits = LoadYuv10Group(cbRow + kYuv10GroupBytes * group);
        const std::uint64_t crBits = LoadYuv10Group(crRow + kYuv10GroupBytes * group);
        const std::uint8_t* yGroups = yRow + 2 * kYuv10GroupBytes * group;
        std::uint8_t* pixels = out + 48 * group;
        DecodeEightPixels(table, LoadYuv10Group(yGroups), cbBits, crBits, pixels);
        DecodeEightPixels(table, LoadYuv10Group(yGroups + kYuv10GroupBytes), cbBits >> 20,
                          crBits >> 20, pixels + 24);
    }
}

}  // namespace

void DecodeYuv10ByTable(FrameBuffer& frame, const std::uint8_t* record) {
    const std::uint32_t* table = Pixels().data();
    const std::uint8_t* yPlane = record + kYuv10YOffset;
    const std::uint8_t* cbPlane = record + kYuv10CbOffset;
    const std::uint8_t* crPlane = record + kYuv10CrOffset;
    // Buffer rows in memory order (the picture's bottom row first), so that each row's 2
    // spare bytes land on the next row before it is written. The last row goes through a
    // scratch row so nothing is written past the frame.
    for (int bufferRow = 0; bufferRow < kFrameHeight; ++bufferRow) {
        const int pictureRow = kFrameHeight - 1 - bufferRow;
        const std::uint8_t* yRow = yPlane + pictureRow * kYRowBytes;
        const std::uint8_t* cbRow = cbPlane + pictureRow * kChromaRowBytes;
        const std::uint8_t* crRow = crPlane + pictureRow * kChromaRowBytes;
        std::uint8_t* out = frame.data() + bufferRow * kFrameRowBytes;
        if (bufferRow + 1 < kFrameHeight) {
            DecodeRow(table, yRow, cbRow, crRow, out);
        } else {
            std::array<std::uint8_t, kFrameRowBytes + 2> lastRow;
            DecodeRow(table, yRow, cbRow, crRow, lastRow.data());
            std::memcpy(out, lastRow.data(), kFrameRowBytes);
        }
    }
    std::memset(frame.data(), 0, kYuv10BlankedPixels * 3);
}
