/*
 * Parses an AVI file into an AviLayout and checks that its indexes and header counts agree with
 * the chunks really there. ReadAviLayout goes from RIFF to header list to stream list, with
 * WalkChunks stepping through the chunks at each level. CheckAviLayout runs that parse first,
 * sorts the movie chunks by stream and RIFF, then compares them with idx1, the standard indexes
 * and the frame counts. Faults travel as text: the parsers fill *error, the checks return a
 * string, and an empty one means no fault was found.
 */
#include "AviLayout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace {

constexpr std::uint32_t kAvifHasIndex = 0x10;

// Owns the descriptor and closes it once, which is why copying is forbidden. Reads go through
// pread, so they share no file position and may come in any order. If the file cannot be opened
// the size stays 0.
class FileReader {
public:
    explicit FileReader(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat info {};
        if (m_fd >= 0 && fstat(m_fd, &info) == 0) {
            m_size = static_cast<std::uint64_t>(info.st_size);
        }
    }
    ~FileReader() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    [[nodiscard]] bool Ok() const { return m_fd >= 0; }
    [[nodiscard]] std::uint64_t Size() const { return m_size; }
    // All or nothing: a range past the end or a short read counts as failure.
    [[nodiscard]] bool Read(std::uint64_t offset, void* out, std::size_t bytes) const {
        return offset + bytes <= m_size &&
               pread(m_fd, out, bytes, static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes);
    }
    // A failed read gives an empty vector, so callers compare the size they get with the size they
    // asked for.
    [[nodiscard]] std::vector<std::uint8_t> Bytes(std::uint64_t offset, std::size_t bytes) const {
        std::vector<std::uint8_t> out(bytes);
        if (!Read(offset, out.data(), bytes)) {
            out.clear();
        }
        return out;
    }

private:
    int m_fd;
    std::uint64_t m_size = 0;
};

std::uint32_t Le32(const std::uint8_t* p) {
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint64_t Le64(const std::uint8_t* p) {
    return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

// The first character sits in the lowest byte. Unprintable bytes become '?' so that a damaged id
// can still be shown in a message.
std::string FccText(std::uint32_t id) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<char>(id >> (8 * i));
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

// RIFF chunks start at even distances, and the pad byte is not counted in the size field: size 5
// takes up 6 bytes, size 6 also 6.
std::uint64_t Padded(std::uint32_t size) {
    return size + (size & 1U);
}

// Walks the chunks of [begin, end) and calls visit(id, offset, size) for each; false (with
// *error) when a chunk runs past the end.
template <typename Visit>
bool WalkChunks(const FileReader& file, std::uint64_t begin, std::uint64_t end, Visit visit,
                std::string* error) {
    // Offsets are those of chunk headers, counted from the start of the file, so data begins 8
    // bytes later.
    std::uint64_t at = begin;
    while (at + 8 <= end) {
        std::uint8_t head[8];
        if (!file.Read(at, head, sizeof head)) {
            *error = "cannot read a chunk header at " + std::to_string(at);
            return false;
        }
        const std::uint32_t id = Le32(head);
        const std::uint32_t size = Le32(head + 4);
        if (at + 8 + size > end) {
            *error = "chunk '" + FccText(id) + "' at " + std::to_string(at) + " runs past " +
                     std::to_string(end);
            return false;
        }
        // A visitor that returns false ends the walk and must have set *error itself; nothing is
        // added here.
        if (!visit(id, at, size)) {
            return false;
        }
        at += 8 + Padded(size);
    }
    // A list's size may leave out the pad byte of its last chunk. With end at 100, a chunk at 87
    // of size 5 ends exactly there, yet the padded step lands on 101, so end + 1 is accepted too.
    if (at != end && !(at == end + 1)) {
        *error = "stray bytes at " + std::to_string(at) + " before " + std::to_string(end);
        return false;
    }
    return true;
}

// A LIST holds its id, its size and then a four-byte type, so the type is at offset 8 and the
// first inner chunk at 12.
bool ReadListType(const FileReader& file, std::uint64_t at, std::uint32_t* type) {
    std::uint8_t bytes[4];
    if (!file.Read(at + 8, bytes, 4)) {
        return false;
    }
    *type = Le32(bytes);
    return true;
}

bool ReadStreamList(const FileReader& file, std::uint64_t begin, std::uint64_t end,
                    AviLayout::Stream& stream, std::string* error) {
    return WalkChunks(
        file, begin, end,
        [&](std::uint32_t id, std::uint64_t at, std::uint32_t size) {
            const std::vector<std::uint8_t> data = file.Bytes(at + 8, size);
            if (data.size() != size) {
                *error = "cannot read '" + FccText(id) + "'";
                return false;
            }
            // The last field read is frame[3] in bytes 54 and 55, hence the minimum of 56.
            if (id == Fcc("strh") && size >= 56) {
                stream.type = Le32(&data[0]);
                stream.handler = Le32(&data[4]);
                stream.scale = Le32(&data[20]);
                stream.rate = Le32(&data[24]);
                stream.length = Le32(&data[32]);
                stream.suggestedBuffer = Le32(&data[36]);
                stream.sampleSize = Le32(&data[44]);
                for (int i = 0; i < 4; ++i) {
                    stream.frame[i] = static_cast<std::int16_t>(
                        Le16(&data[48 + 2 * static_cast<std::size_t>(i)]));
                }
            } else if (id == Fcc("strf")) {
                stream.format = data;
            } else if (id == Fcc("indx") && size >= 24) {
                const std::uint32_t used = Le32(&data[4]);
                stream.indexChunkId = Le32(&data[8]);
                // A super index has four 32-bit words per entry and index type 0, an index of
                // indexes. Its entries follow a 24-byte head, so three of them need 72 bytes. The
                // count is widened to 64 bits first, or a huge one could wrap around and pass.
                // Spare room after the used entries is allowed.
                if (Le16(&data[0]) != 4 || data[3] != 0 || 24 + std::uint64_t{used} * 16 > size) {
                    *error = "malformed super index";
                    return false;
                }
                for (std::uint32_t i = 0; i < used; ++i) {
                    const std::uint8_t* e = &data[24 + 16 * i];
                    // An entry holds the file offset of a standard index chunk, that chunk's size,
                    // and the duration it covers in stream ticks.
                    stream.superIndex.push_back({Le64(e), Le32(e + 8), Le32(e + 12)});
                }
            }
            return true;
        },
        error);
}

bool ReadHeaderList(const FileReader& file, std::uint64_t begin, std::uint64_t end,
                    AviLayout& layout, std::string* error) {
    return WalkChunks(
        file, begin, end,
        [&](std::uint32_t id, std::uint64_t at, std::uint32_t size) {
            if (id == Fcc("avih")) {
                const std::vector<std::uint8_t> data = file.Bytes(at + 8, size);
                // The height, the last field read, ends at byte 40.
                if (data.size() < 40) {
                    *error = "short avih";
                    return false;
                }
                layout.microSecondsPerFrame = Le32(&data[0]);
                layout.flags = Le32(&data[12]);
                layout.totalFrames = Le32(&data[16]);
                layout.streamCount = Le32(&data[24]);
                layout.suggestedBuffer = Le32(&data[28]);
                layout.width = Le32(&data[32]);
                layout.height = Le32(&data[36]);
                return true;
            }
            std::uint32_t type = 0;
            if (id != Fcc("LIST") || !ReadListType(file, at, &type)) {
                return true;
            }
            if (type == Fcc("strl")) {
                // Streams are stored in the order of their strl lists. That position is the stream
                // number which the digits of a chunk id refer to later.
                layout.streams.emplace_back();
                // The list's size counts from just after its size field, so the end is at + 8 +
                // size even though the inner chunks start at 12.
                return ReadStreamList(file, at + 12, at + 8 + size, layout.streams.back(), error);
            }
            if (type == Fcc("odml")) {
                std::uint8_t frames[4];
                // Takes dmlh to be the first chunk in the list: 12 bytes of LIST head and 8 of
                // chunk head put its frame count at offset 20.
                if (!file.Read(at + 20, frames, 4)) {
                    *error = "short dmlh";
                    return false;
                }
                layout.dmlhFrames = Le32(frames);
            }
            return true;
        },
        error);
}

bool ReadRiff(const FileReader& file, std::uint64_t begin, std::uint64_t end, AviLayout& layout,
              std::string* error) {
    // The caller must have added this RIFF already. The reference stays valid because nothing
    // below adds to layout.riffs.
    AviLayout::Riff& riff = layout.riffs.back();
    return WalkChunks(
        file, begin, end,
        [&](std::uint32_t id, std::uint64_t at, std::uint32_t size) {
            std::uint32_t type = 0;
            if (id != Fcc("LIST") || !ReadListType(file, at, &type)) {
                // Kept in file order, since CheckAviLayout looks for idx1 as the last of them.
                riff.otherChunks.push_back({id, at, size});
                return true;
            }
            if (type == Fcc("hdrl")) {
                return ReadHeaderList(file, at + 12, at + 8 + size, layout, error);
            }
            if (type == Fcc("movi")) {
                // The position of the 'movi' type itself, which idx1 offsets are counted from. It
                // can't be 0 for a real list, so 0 serves as "no movie list".
                riff.moviFourcc = at + 8;
                return WalkChunks(
                    file, at + 12, at + 8 + size,
                    [&riff](std::uint32_t chunkId, std::uint64_t chunkAt, std::uint32_t bytes) {
                        // Chunks are recorded without looking inside. A nested LIST would be
                        // stored as one chunk, and CheckAviLayout then rejects it because its id
                        // has no stream digits.
                        riff.moviChunks.push_back({chunkId, chunkAt, bytes});
                        return true;
                    },
                    error);
            }
            return true;
        },
        error);
}

bool IsStdIndexId(std::uint32_t id) {
    // Compares only the two low bytes, 'i' and 'x', so ix00, ix01 and so on all match.
    return (id & 0xFFFF) == (Fcc("ix00") & 0xFFFF);
}

// The two digits of a chunk id name its stream.
int StreamOf(std::uint32_t id) {
    // The first character is the low byte: "01wb" gives tens 0 and ones 1, stream 1. Ids without
    // two digits give -1.
    const int tens = static_cast<int>(id & 0xFF) - '0';
    const int ones = static_cast<int>((id >> 8) & 0xFF) - '0';
    if (IsStdIndexId(id) || tens < 0 || tens > 9 || ones < 0 || ones > 9) {
        return -1;
    }
    return tens * 10 + ones;
}

// Checks one stream's index for one RIFF. It finds the ix chunk the super index entry points to,
// then compares its entries one by one with streamChunks, which must be in file order.
std::string CheckStdIndex(const FileReader& file, const AviLayout::Riff& riff,
                          const AviLayout::SuperEntry& super, const AviLayout::Stream& stream,
                          const std::vector<AviLayout::Chunk>& streamChunks) {
    const AviLayout::Chunk* ix = nullptr;
    for (const AviLayout::Chunk& chunk : riff.moviChunks) {
        if (chunk.offset == super.offset) {
            ix = &chunk;
        }
    }
    // The super index counts the 8-byte chunk header in the size; the chunk's own size field does
    // not.
    if (ix == nullptr || !IsStdIndexId(ix->id) || ix->size + 8 != super.size) {
        return "super index entry at " + std::to_string(super.offset) + " names no ix chunk";
    }
    const std::vector<std::uint8_t> data = file.Bytes(ix->offset + 8, ix->size);
    // A standard index has two 32-bit words per entry and index type 1, an index of chunks.
    if (data.size() < 24 || Le16(&data[0]) != 2 || data[3] != 1 ||
        Le32(&data[8]) != stream.indexChunkId) {
        return "malformed standard index at " + std::to_string(ix->offset);
    }
    const std::uint32_t used = Le32(&data[4]);
    const std::uint64_t base = Le64(&data[12]);
    if (24 + std::uint64_t{used} * 8 > data.size() || used != streamChunks.size()) {
        return "standard index at " + std::to_string(ix->offset) + " lists " +
               std::to_string(used) + " chunks, the RIFF holds " +
               std::to_string(streamChunks.size());
    }
    std::uint64_t ticks = 0;
    for (std::uint32_t i = 0; i < used; ++i) {
        // Offsets are relative to the base in the index head and point to a chunk's data, not its
        // header, hence the + 8 in the comparison below.
        const std::uint64_t dataAt = base + Le32(&data[24 + 8 * i]);
        const std::uint32_t size = Le32(&data[28 + 8 * i]);
        // In a standard index the top bit of the size marks a chunk that is not a key frame. Once
        // it is known to be clear, the value can be compared as a plain size.
        if ((size & 0x80000000U) != 0) {
            return "a chunk is not marked as a key frame";
        }
        if (dataAt != streamChunks[i].offset + 8 || size != streamChunks[i].size) {
            return "standard index entry " + std::to_string(i) + " points to " +
                   std::to_string(dataAt) + " size " + std::to_string(size);
        }
        // With a fixed sample size a chunk lasts as many ticks as it has samples, so 2048 bytes at
        // 4 bytes each are 512. Without one, every chunk is one tick, as for video frames.
        ticks += stream.sampleSize > 0 ? size / stream.sampleSize : 1;
    }
    if (ticks != super.duration) {
        return "super index duration " + std::to_string(super.duration) + ", chunks hold " +
               std::to_string(ticks);
    }
    return {};
}

// The caller must already know that the first RIFF's last other chunk is idx1. dataChunks holds
// that RIFF's chunks of all streams in file order, because idx1 mixes the streams and covers no
// later RIFF.
std::string CheckIdx1(const FileReader& file, const AviLayout& layout,
                      const std::vector<AviLayout::Chunk>& dataChunks) {
    const AviLayout::Riff& first = layout.riffs.front();
    const std::vector<std::uint8_t> data =
        file.Bytes(first.otherChunks.back().offset + 8, first.otherChunks.back().size);
    if (data.size() != std::size_t{dataChunks.size()} * 16) {
        return "idx1 lists " + std::to_string(data.size() / 16) + " chunks, the movie list holds " +
               std::to_string(dataChunks.size());
    }
    for (std::size_t i = 0; i < dataChunks.size(); ++i) {
        const std::uint8_t* e = &data[16 * i];
        // Here 0x10 is the entry's key frame flag, unrelated to the header flag of the same value.
        // Offsets point to the chunk header, unlike in a standard index: a chunk directly after
        // the 'movi' type has offset 4.
        if (Le32(e) != dataChunks[i].id || (Le32(e + 4) & 0x10) == 0 ||
            first.moviFourcc + Le32(e + 8) != dataChunks[i].offset ||
            Le32(e + 12) != dataChunks[i].size) {
            return "idx1 entry " + std::to_string(i) + " does not match its chunk";
        }
    }
    return {};
}

}  // namespace

// After a fault the layout holds only what was read up to there, so look at *error before using
// it. It is never cleared here and should be empty on entry.
AviLayout ReadAviLayout(const std::string& path, std::string* error) {
    AviLayout layout;
    FileReader file(path);
    if (!file.Ok()) {
        *error = "cannot open " + path;
        return layout;
    }
    layout.fileBytes = file.Size();
    std::uint64_t at = 0;
    while (at < layout.fileBytes) {
        std::uint8_t head[12];
        if (!file.Read(at, head, sizeof head) || Le32(head) != Fcc("RIFF")) {
            *error = "no RIFF at " + std::to_string(at);
            return layout;
        }
        const std::uint64_t end = at + 8 + Padded(Le32(head + 4));
        if (end > layout.fileBytes) {
            *error = "RIFF at " + std::to_string(at) + " ends at " + std::to_string(end) +
                     " past the file's " + std::to_string(layout.fileBytes) + " bytes";
            return layout;
        }
        // The byte count takes in the 8-byte RIFF header and any padding. The zero is moviFourcc,
        // which ReadRiff fills in if it finds a movie list.
        layout.riffs.push_back({at, end - at, Le32(head + 8), 0, {}, {}});
        if (!ReadRiff(file, at + 12, end, layout, error)) {
            return layout;
        }
        at = end;
    }
    return layout;
}

// Returns the first disagreement found. Without strictIndexes, missing indexes are accepted, but
// those present must still be correct.
std::string CheckAviLayout(const std::string& path, bool strictIndexes) {
    std::string error;
    const AviLayout layout = ReadAviLayout(path, &error);
    if (!error.empty()) {
        return error;
    }
    if (layout.riffs.empty() || layout.riffs.front().type != Fcc("AVI ")) {
        return "the file does not start with RIFF 'AVI '";
    }
    if (layout.streams.empty() || layout.streams.size() != layout.streamCount) {
        return "avih counts " + std::to_string(layout.streamCount) + " streams, the header has " +
               std::to_string(layout.streams.size());
    }
    FileReader file(path);
    const std::size_t streamCount = layout.streams.size();
    std::vector<std::uint64_t> chunks(streamCount), ticks(streamCount);
    std::vector<AviLayout::Chunk> firstRiffData;
    // per stream, per RIFF: the stream's data chunks
    std::vector<std::vector<std::vector<AviLayout::Chunk>>> byRiff(
        streamCount, std::vector<std::vector<AviLayout::Chunk>>(layout.riffs.size()));
    for (std::size_t r = 0; r < layout.riffs.size(); ++r) {
        const AviLayout::Riff& riff = layout.riffs[r];
        if (riff.moviFourcc == 0 || (r > 0 && riff.type != Fcc("AVIX"))) {
            return "RIFF " + std::to_string(r) + " is not a movie RIFF";
        }
        for (const AviLayout::Chunk& chunk : riff.moviChunks) {
            if (IsStdIndexId(chunk.id)) {
                continue;
            }
            const int stream = StreamOf(chunk.id);
            // A chunk must carry the id its stream's super index names. If the stream has no super
            // index, that id is 0, and outside strict mode the stream digits alone decide.
            if (stream < 0 || static_cast<std::size_t>(stream) >= streamCount ||
                (chunk.id != layout.streams[static_cast<std::size_t>(stream)].indexChunkId &&
                 !(layout.streams[static_cast<std::size_t>(stream)].indexChunkId == 0 &&
                   !strictIndexes))) {
                return "unexpected chunk '" + FccText(chunk.id) + "' at " +
                       std::to_string(chunk.offset);
            }
            const auto s = static_cast<std::size_t>(stream);
            ++chunks[s];
            ticks[s] +=
                layout.streams[s].sampleSize > 0 ? chunk.size / layout.streams[s].sampleSize : 1;
            byRiff[s][r].push_back(chunk);
            if (r == 0) {
                firstRiffData.push_back(chunk);
            }
        }
    }
    const std::vector<AviLayout::Chunk>& others = layout.riffs.front().otherChunks;
    const bool hasIdx1 = !others.empty() && others.back().id == Fcc("idx1");
    // Wrong in either direction: the flag set without an idx1, or an idx1 without the flag.
    if (hasIdx1 != ((layout.flags & kAvifHasIndex) != 0)) {
        return "AVIF_HASINDEX does not say whether idx1 is there";
    }
    if (strictIndexes && !hasIdx1) {
        return "no idx1";
    }
    for (std::size_t s = 0; s < streamCount; ++s) {
        if (strictIndexes && layout.streams[s].indexChunkId == 0) {
            return "stream " + std::to_string(s) + " has no super index";
        }
    }
    if (hasIdx1) {
        if (std::string fault = CheckIdx1(file, layout, firstRiffData); !fault.empty()) {
            return fault;
        }
    }
    for (std::size_t s = 0; s < streamCount; ++s) {
        const AviLayout::Stream& stream = layout.streams[s];
        if (stream.length != ticks[s]) {
            return "stream " + std::to_string(s) + " length " + std::to_string(stream.length) +
                   ", chunks hold " + std::to_string(ticks[s]);
        }
        // The next super index entry to use. It moves on only for RIFFs that hold chunks of this
        // stream: with chunks in RIFFs 0 and 2 alone, entries 0 and 1 belong to them.
        std::size_t super = 0;
        for (std::size_t r = 0; r < layout.riffs.size(); ++r) {
            if (byRiff[s][r].empty()) {
                continue;
            }
            if (super >= stream.superIndex.size()) {
                if (strictIndexes) {
                    return "stream " + std::to_string(s) + " has no super index entry for RIFF " +
                           std::to_string(r);
                }
                // The entries have run out, so later RIFFs can have none either.
                break;
            }
            if (std::string fault = CheckStdIndex(file, layout.riffs[r], stream.superIndex[super],
                                                  stream, byRiff[s][r]);
                !fault.empty()) {
                return fault;
            }
            ++super;
        }
        if (super != stream.superIndex.size()) {
            return "stream " + std::to_string(s) + " has super index entries for no chunks";
        }
    }
    // Stream 0 is taken to be the video. avih counts the frames of the first RIFF only and dmlh
    // those of the whole file: with 4500 frames in the first and 200 in the second, they must say
    // 4500 and 4700.
    if (layout.totalFrames != byRiff[0][0].size() || layout.dmlhFrames != chunks[0]) {
        return "avih counts " + std::to_string(layout.totalFrames) + " and dmlh " +
               std::to_string(layout.dmlhFrames) + " frames, the file holds " +
               std::to_string(byRiff[0][0].size()) + " in its first RIFF and " +
               std::to_string(chunks[0]) + " in all";
    }
    return {};
}

// Reads a fixed place instead of walking the chunks, so RIFF and list sizes play no part. Two
// 12-byte heads put avih at 24, its data at 32 and the frame count at 48. The 64-bit result keeps
// -1, for a short file or another chunk there, apart from any real count.
std::int64_t ReadAvihTotalFrames(const std::string& path) {
    FileReader file(path);
    std::uint8_t head[52];
    if (!file.Read(0, head, sizeof head) || Le32(&head[24]) != Fcc("avih")) {
        return -1;
    }
    return Le32(&head[48]);
}
