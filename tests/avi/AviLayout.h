#pragma once
// An independent reader of the AVI files the writer makes: walks every RIFF, movie list and
// index and says where the file contradicts itself.

#include <cstdint>
#include <string>
#include <vector>

struct AviLayout {
    struct Chunk {
        std::uint32_t id = 0;
        std::uint64_t offset = 0;  // of the chunk header
        std::uint32_t size = 0;
    };
    struct Riff {
        std::uint64_t offset = 0;
        std::uint64_t bytes = 0;  // with its 'RIFF' header
        std::uint32_t type = 0;
        std::uint64_t moviFourcc = 0;    // 0 when the RIFF has no movie list
        std::vector<Chunk> moviChunks;   // in file order, ix## chunks included
        std::vector<Chunk> otherChunks;  // outside the movie list (idx1)
    };
    struct SuperEntry {
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
        std::uint32_t duration = 0;
    };
    struct Stream {
        std::uint32_t type = 0;
        std::uint32_t handler = 0;
        std::uint32_t scale = 0;
        std::uint32_t rate = 0;
        std::uint32_t length = 0;
        std::uint32_t suggestedBuffer = 0;
        std::uint32_t sampleSize = 0;
        std::int16_t frame[4] = {};
        std::vector<std::uint8_t> format;
        std::uint32_t indexChunkId = 0;
        std::vector<SuperEntry> superIndex;
    };

    std::uint64_t fileBytes = 0;
    std::vector<Riff> riffs;
    std::uint32_t microSecondsPerFrame = 0;
    std::uint32_t flags = 0;
    std::uint32_t totalFrames = 0;  // avih
    std::uint32_t streamCount = 0;
    std::uint32_t suggestedBuffer = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t dmlhFrames = 0;
    std::vector<Stream> streams;
};

constexpr std::uint32_t Fcc(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24);
}

// Reads the structure; on a malformed file *error says what and where.
[[nodiscard]] AviLayout ReadAviLayout(const std::string& path, std::string* error);

// Empty when every size, count and index agrees with the chunks really in the file; otherwise
// the first contradiction found. strictIndexes: idx1 and the super indexes must be present.
[[nodiscard]] std::string CheckAviLayout(const std::string& path, bool strictIndexes = true);

// dwTotalFrames of avih as it stands on disk now (the last header rewrite); -1 when unreadable.
[[nodiscard]] std::int64_t ReadAvihTotalFrames(const std::string& path);
