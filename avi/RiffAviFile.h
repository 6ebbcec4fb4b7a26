#pragma once
// The RIFF layer under AviWriter: headers, chunks and indexes of an AVI file with OpenDML
// (AVI 2.0) extensions, written with plain POSIX calls whose every result is checked.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/FileReplacement.h"

// Fourcc codes as they read in the file ('RIFF' is the bytes R, I, F, F).
constexpr std::uint32_t FourCc(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24);
}

// One stream as its strh/strf describe it.
struct AviStreamHeaders {
    std::uint32_t type = 0;     // 'vids' or 'auds'
    std::uint32_t handler = 0;  // preferred handler, 0 for none
    std::uint32_t scale = 1;
    std::uint32_t rate = 1;        // rate / scale = stream ticks a second
    std::uint32_t sampleSize = 0;  // bytes a tick for audio; 0 for video (a chunk is a tick)
    std::uint32_t suggestedBufferBytes = 0;
    std::int16_t frameRight = 0;  // frame rectangle (0, 0, right, bottom)
    std::int16_t frameBottom = 0;
    std::vector<std::uint8_t> format;  // strf contents
    std::uint32_t chunkId = 0;         // '00db', '00dc', '01wb'
};

// The file-wide facts of avih.
struct AviMainHeader {
    std::uint32_t microSecondsPerFrame = 0;
    std::uint32_t maxBytesPerSecond = 0;
    std::uint32_t suggestedBufferBytes = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct RiffAviOptions {
    // A RIFF (with its indexes) stays within this many bytes; then an 'AVIX' RIFF follows.
    std::uint64_t riffLimitBytes = std::uint64_t{1} << 30;
    // The headers on disk are brought up to date this often while chunks are written, so a
    // recording that is killed stays readable up to its last refresh.
    std::chrono::milliseconds headerRefresh{2000};
    // Room in each stream's super index, one entry a RIFF.
    int superIndexEntries = 256;
};

class RiffAviFile {
public:
    // Creates (or replaces) the file and writes its headers; null on failure, with errno
    // saying why (0 for a path that names something else than a regular file). Only a regular
    // file, or a link to one, is replaced, and it keeps its content until the new headers are
    // written; a failure removes nothing but what this call created.
    [[nodiscard]] static std::unique_ptr<RiffAviFile> Create(const std::string& path,
                                                             const AviMainHeader& main,
                                                             std::vector<AviStreamHeaders> streams,
                                                             const RiffAviOptions& options = {});
    // The same, but the file keeps a name of its own beside path until Publish: until then
    // nothing at path is created or replaced, and Discard leaves no trace of it.
    [[nodiscard]] static std::unique_ptr<RiffAviFile> CreateUnnamed(
        const std::string& path, const AviMainHeader& main, std::vector<AviStreamHeaders> streams,
        const RiffAviOptions& options = {});
    // Finishes a published file if Finish was not called; discards an unpublished one.
    ~RiffAviFile();
    RiffAviFile(const RiffAviFile&) = delete;
    RiffAviFile& operator=(const RiffAviFile&) = delete;

    // Writes one key-frame chunk of the stream (one write call, padded to an even size), then
    // the headers when their rewrite is due. When either fails the chunk is not kept: the file
    // is cut back to the end of the last complete chunk before it.
    [[nodiscard]] bool WriteChunk(int stream, const std::uint8_t* data, std::size_t size);
    // Writes the last RIFF's indexes and the final headers and closes the file. False when
    // some part could not be written; the file then still holds every complete chunk with
    // headers that describe them. An unpublished file is discarded instead (false).
    [[nodiscard]] bool Finish();

    // Gives an unpublished file its name (true at once for a published one). Where nothing
    // was there to replace, nothing that appeared since is replaced either. False with errno
    // set when the rename fails; the file stays unpublished.
    [[nodiscard]] bool Publish();
    [[nodiscard]] bool Published() const { return !m_file.Pending(); }
    // Closes and removes an unpublished file; nothing for a published one.
    void Discard();

    // The frame rate written by the next header rewrite: the stream's strh scale and rate, and
    // avih's time a frame. Nothing else in the headers changes.
    void SetVideoRate(int stream, std::uint32_t scale, std::uint32_t rate,
                      std::uint32_t microSecondsPerFrame);

    [[nodiscard]] std::uint32_t ChunkCount(int stream) const;
    // The file's length up to the end of its last complete chunk.
    [[nodiscard]] std::uint64_t Bytes() const { return m_end; }
    [[nodiscard]] int RiffCount() const { return m_riffCount; }

private:
    struct IndexEntry {
        std::uint32_t offset;  // of the chunk header, from the current RIFF's 'movi' fourcc
        std::uint32_t size;    // data bytes, without header and pad
        std::uint8_t stream;
    };
    struct SuperEntry {
        std::uint64_t offset;  // of the ix## chunk in the file
        std::uint32_t size;    // of the ix## chunk with its header
        std::uint32_t duration;
    };
    struct StreamState {
        AviStreamHeaders headers;
        std::uint32_t chunks = 0;  // in the whole file
        std::uint64_t ticks = 0;   // strh length units in the whole file
        std::uint32_t chunksInFirstRiff = 0;
        std::vector<SuperEntry> superIndex;
    };

    RiffAviFile(int fd, const AviMainHeader& main, std::vector<AviStreamHeaders> streams,
                const RiffAviOptions& options);
    [[nodiscard]] bool WriteHeaders();
    void BuildHeaders();
    [[nodiscard]] bool PatchOpenRiffSizes();
    [[nodiscard]] bool CloseRiff();
    [[nodiscard]] bool OpenNextRiff();
    [[nodiscard]] bool NeedsNextRiff(std::uint64_t chunkBytes) const;
    void BuildRiffIndexes(std::vector<SuperEntry>& added);
    [[nodiscard]] std::uint64_t IndexBytesWith(std::size_t chunks) const;
    [[nodiscard]] bool InFirstRiff() const { return m_riffCount == 1; }
    [[nodiscard]] bool RefreshHeadersIfDue();

    int m_fd = -1;
    FileReplacement m_file;  // its name beside the path until published
    AviMainHeader m_main;
    RiffAviOptions m_options;
    std::vector<StreamState> m_streams;
    std::vector<std::uint8_t> m_header;       // everything before the first 'movi' list's data
    std::vector<std::uint8_t> m_indexBuffer;  // ix## chunks and idx1 of the RIFF being closed
    std::vector<IndexEntry> m_entries;        // chunks of the open RIFF in file order
    std::uint64_t m_riffStart = 0;            // offset of the open RIFF's 'RIFF'
    std::uint64_t m_moviList = 0;             // offset of the open RIFF's 'LIST' of 'movi'
    std::uint64_t m_end = 0;                  // end of the last complete chunk
    std::uint64_t m_firstMoviEnd = 0;         // both set once the first RIFF is closed
    std::uint64_t m_firstRiffEnd = 0;
    int m_riffCount = 1;
    bool m_riffOpen = true;
    bool m_hasIdx1 = false;
    std::chrono::steady_clock::time_point m_lastRefresh;
};
