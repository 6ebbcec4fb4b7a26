#include "frames/Yuv10.h"

#include <array>
#include <cstring>

#include "link/Protocol.h"

static_assert(kYuv10Bytes == kYuv10RecordBytes);
static_assert(kYuv10CrOffset + kYuv10ChromaBytes == kYuv10Bytes);

namespace {

constexpr int kSamplesPerGroup = 8;
constexpr int kGroupBytes = 5;
constexpr int kSampleValues = 32;                                         // 5-bit samples
constexpr int kYRowBytes = kFrameWidth / kSamplesPerGroup * kGroupBytes;  // 110
constexpr int kChromaRowBytes = kYuv10ChromaWidth / kSamplesPerGroup * kGroupBytes;  // 55

// A group of 5 bytes read as one little-endian 40-bit number; sample k is bits 5k to 5k+4.
std::uint64_t LoadGroup(const std::uint8_t* group) {
    std::uint32_t low;
    std::memcpy(&low, group, sizeof low);
    return low | (static_cast<std::uint64_t>(group[4]) << 32);
}

std::uint64_t LoadPartialGroup(const std::uint8_t* group, int bytes) {
    std::uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i) {
        bits |= static_cast<std::uint64_t>(group[i]) << (8 * i);
    }
    return bits;
}

unsigned SampleOf(std::uint64_t groupBits, int k) {
    return static_cast<unsigned>(groupBits >> (5 * k)) & 31u;
}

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
void DecodeEightPixels(const std::uint32_t* table, std::uint64_t yBits, std::uint64_t cbBits,
                       std::uint64_t crBits, std::uint8_t* out) {
    for (int pair = 0; pair < 4; ++pair) {
        const unsigned chroma = (SampleOf(cbBits, pair) << 5) | SampleOf(crBits, pair);
        const std::uint32_t* run = table + (chroma << 5);
        const std::uint64_t left = run[SampleOf(yBits, 2 * pair)];
        const std::uint64_t right = run[SampleOf(yBits, 2 * pair + 1)];
        const std::uint64_t both = left | (right << 24);
        std::memcpy(out + 6 * pair, &both, sizeof both);
    }
}

// One picture row into 528 bytes at out; writes 2 spare bytes after them.
void DecodeRow(const std::uint32_t* table, const std::uint8_t* yRow, const std::uint8_t* cbRow,
               const std::uint8_t* crRow, std::uint8_t* out) {
    for (int group = 0; group < kYuv10ChromaWidth / kSamplesPerGroup; ++group) {
        const std::uint64_t cbBits = LoadGroup(cbRow + kGroupBytes * group);
        const std::uint64_t crBits = LoadGroup(crRow + kGroupBytes * group);
        const std::uint8_t* yGroups = yRow + 2 * kGroupBytes * group;
        std::uint8_t* pixels = out + 48 * group;
        DecodeEightPixels(table, LoadGroup(yGroups), cbBits, crBits, pixels);
        DecodeEightPixels(table, LoadGroup(yGroups + kGroupBytes), cbBits >> 20, crBits >> 20,
                          pixels + 24);
    }
}

}  // namespace

void UnpackPlane(const std::uint8_t* packed, int packedBytes, bool doubling, std::uint8_t* out) {
    if (packedBytes <= 0) {
        return;
    }
    const int groups = (packedBytes + kGroupBytes - 1) / kGroupBytes;
    for (int group = 0; group < groups; ++group) {
        const int offset = group * kGroupBytes;
        const int available = packedBytes - offset;
        const std::uint64_t bits = available >= kGroupBytes
                                       ? LoadGroup(packed + offset)
                                       : LoadPartialGroup(packed + offset, available);
        for (int k = 0; k < kSamplesPerGroup; ++k) {
            const auto sample = static_cast<std::uint8_t>(SampleOf(bits, k) << 3);
            *out++ = sample;
            if (doubling) {
                *out++ = sample;
            }
        }
    }
}

void DecodeYuv10(FrameBuffer& frame, const std::uint8_t* record) {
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
