#pragma once
// Writes MCAP files: schemas, channels and time-stamped messages in zstd-compressed chunks,
// each followed by its message indexes, then a summary (schemas, channels, chunk indexes,
// statistics, summary offsets) and the footer. Every finished chunk is flushed to the file, so a
// recording killed mid-way stays readable up to its last complete chunk. Optionally a worker
// thread compresses and writes the finished chunks, so the caller's thread only copies.
// The first failed write ends the writing: the file is cut back to the end of its last complete
// record (so it reads as a killed recording does) and nothing more is written to it.
// The file is written beside its path and takes its name once its first records are in it
// (PutInPlace): a file it replaces stays whole until then, and a start that fails leaves none.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/FileReplacement.h"
#include "record/McapBytes.h"

class McapWriter {
public:
    struct Options {
        std::size_t chunkBytes = 1024 * 1024;  // uncompressed records a chunk holds at most
        int zstdLevel = 1;                     // fast: the writer runs beside a live session
        bool compress = true;
        bool worker = false;  // compress and write chunks on a thread of the writer's own
        bool replace = true;  // a regular file at the path is replaced; false: Open refuses it
    };

    McapWriter() = default;
    ~McapWriter();
    McapWriter(const McapWriter&) = delete;
    McapWriter& operator=(const McapWriter&) = delete;

    // False, with FailureReason() saying why, when the file cannot be made.
    [[nodiscard]] bool Open(const std::string& path, std::string_view profile,
                            std::string_view library);
    [[nodiscard]] bool Open(const std::string& path, std::string_view profile,
                            std::string_view library, const Options& options);
    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
    // Writes what was added so far (the header, schemas and channels) and gives the file its
    // path. The first chunk written and Close do it when the caller has not. False, the file
    // gone and FailureReason() saying why, when either fails.
    [[nodiscard]] bool PutInPlace();

    // Ids start at 1; 0 means the writer is not open.
    std::uint16_t AddSchema(std::string_view name, std::string_view encoding,
                            std::string_view data);
    std::uint16_t AddChannel(std::uint16_t schemaId, std::string_view topic,
                             std::string_view messageEncoding, const McapStringMap& metadata = {});

    // Times are nanoseconds since the Unix epoch.
    [[nodiscard]] bool Write(std::uint16_t channelId, std::uint64_t logTimeNs,
                             const std::uint8_t* data, std::size_t size);
    // Ends the current chunk now (a caller does this every few seconds so a killed recording
    // loses little).
    [[nodiscard]] bool FlushChunk();
    // Ends the current chunk and waits until every chunk is in the file; false if any write
    // failed. Close does this first.
    [[nodiscard]] bool FinishChunks();
    // Writes the summary and footer; false if anything on the way failed. After a failed write
    // it writes nothing more and leaves the file as far as it was complete.
    [[nodiscard]] bool Close();

    // Bytes in the file so far, the chunk being filled not counted. Any thread.
    std::uint64_t FileBytes() const;
    std::uint64_t MessageCount() const { return m_messageCount; }
    // Whether a write failed, and why ("no space left on device"). Any thread.
    bool Failed() const;
    std::string FailureReason() const;

private:
    struct Schema {
        std::uint16_t id;
        std::string name, encoding, data;
    };
    struct Channel {
        std::uint16_t id, schemaId;
        std::string topic, encoding;
        McapStringMap metadata;
    };
    struct ChunkIndex {
        std::uint64_t startTime, endTime, offset, length;
        std::map<std::uint16_t, std::uint64_t> messageIndexOffsets;
        std::uint64_t messageIndexLength, compressedSize, uncompressedSize;
    };

    // A finished chunk on its way to the file.
    struct PendingChunk {
        std::vector<std::uint8_t> records;
        std::map<std::uint16_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>> index;
        std::uint64_t startTime = 0, endTime = 0;
    };

    void Reset();
    void Fail(const std::string& reason);
    void Abandon();
    bool WriteBytes(const std::vector<std::uint8_t>& bytes);
    void AppendToChunk(const std::vector<std::uint8_t>& record);
    PendingChunk TakeChunk();
    bool WriteChunk(const PendingChunk& chunk);
    void RunWorker();
    void StopWorker();

    int m_fd = -1;
    FileReplacement m_file;
    bool m_inPlace = false;
    Options m_options;
    // Written by the worker while it runs, by the caller otherwise.
    std::uint64_t m_offset = 0;  // bytes in the file, all of them whole records
    std::uint32_t m_dataCrc = 0;
    std::vector<ChunkIndex> m_chunkIndexes;

    // What the caller's thread may ask about while the worker writes.
    mutable std::mutex m_statusMutex;
    std::uint64_t m_fileBytes = 0;
    bool m_failed = false;
    std::string m_failureReason;  // of the first failure

    // Chunks handed to the worker; at most a few wait, then the caller waits for room.
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<PendingChunk> m_queue;
    bool m_stopWorker = false;
    std::thread m_worker;

    std::vector<Schema> m_schemas;
    std::vector<Channel> m_channels;
    std::map<std::uint16_t, std::uint64_t> m_channelCounts;
    std::uint64_t m_messageCount = 0;
    std::uint64_t m_startTime = 0, m_endTime = 0;

    // The chunk being filled: its records, and per channel (log time, offset in the chunk).
    std::vector<std::uint8_t> m_chunk;
    std::map<std::uint16_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>> m_chunkIndex;
    std::uint64_t m_chunkStart = 0, m_chunkEnd = 0;
    bool m_chunkHasMessages = false;
};
