#pragma once
// Reads an MCAP file front to back: schemas, channels and messages, from plain records and from
// chunks (zstd or uncompressed, CRC checked). A file cut short (a killed recording) reads up to
// its last complete record; Damaged() tells whether anything after that was unreadable.
// Nothing in the file is trusted to size memory: the records read or decompressed in all stay
// within the reader's limits, one chunk is held at a time, and a file whose sizes cannot be or
// pass the limits is refused with a reason (Refusal()). Problem() says, in a few words, why a
// file could not be opened or where reading stopped short.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "record/McapBytes.h"

class McapReader {
public:
    struct Schema {
        std::uint16_t id = 0;
        std::string name, encoding, data;
    };
    struct Channel {
        std::uint16_t id = 0, schemaId = 0;
        std::string topic, encoding;
        McapStringMap metadata;
    };
    struct Message {
        std::uint16_t channelId = 0;
        std::uint32_t sequence = 0;
        std::uint64_t logTimeNs = 0;
        std::vector<std::uint8_t> data;
    };
    struct Limits {
        // Record bytes read from the file or decompressed from its chunks, in all.
        std::uint64_t totalBytes = 512ull << 20;
        // One chunk's records, decompressed: the most the reader holds at once.
        std::uint64_t chunkBytes = 64ull << 20;
        // Records of any kind, in chunks or not: even empty ones cost time and their holder's
        // memory.
        std::uint64_t records = 1'000'000;
    };

    McapReader() = default;
    ~McapReader();
    McapReader(const McapReader&) = delete;
    McapReader& operator=(const McapReader&) = delete;

    [[nodiscard]] bool Open(const std::string& path);
    [[nodiscard]] bool Open(const std::string& path, const Limits& limits);
    void Close();
    // The next message in file order; false at the end of the data.
    [[nodiscard]] bool Next(Message& message);

    const std::map<std::uint16_t, Schema>& Schemas() const { return m_schemas; }
    const std::map<std::uint16_t, Channel>& Channels() const { return m_channels; }
    // The channel with this topic, or null.
    const Channel* FindChannel(const std::string& topic) const;
    bool ReachedDataEnd() const { return m_reachedDataEnd; }
    bool Damaged() const { return m_damaged; }
    // Why the file was refused (sizes it cannot hold, or past the limits); empty if it was not.
    const std::string& Refusal() const { return m_refusal; }
    // Why Open failed ("No such file or directory", "not an MCAP file"), the refusal, or what
    // was found damaged; empty while nothing went wrong (a clean end included).
    const std::string& Problem() const { return m_problem; }

private:
    bool OpenFile(const std::string& path);
    bool ReadStart();
    bool ClaimsFit();
    bool ReadRecord(std::uint8_t& opcode, std::vector<std::uint8_t>& content);
    bool TakeRecord(std::uint8_t opcode, const std::uint8_t* data, std::size_t size,
                    Message& message, bool& gotMessage);
    bool OpenChunk(std::vector<std::uint8_t>& content);
    bool Decompress(const std::uint8_t* data, std::size_t size, std::uint64_t claimedBytes);
    bool NextInChunk(Message& message, bool& gotMessage);
    bool Charge(std::uint64_t bytes);
    bool CountRecord();
    bool Fail(std::string problem);
    bool Refuse(std::string reason);
    std::string RecordPlace() const;
    bool RefuseLongRecord(std::uint64_t start, std::uint64_t length);
    bool RefuseLargeChunk(std::uint64_t start, std::uint64_t uncompressed);

    std::FILE* m_file = nullptr;
    std::uint64_t m_fileBytes = 0;
    Limits m_limits;
    std::uint64_t m_bytesTaken = 0;
    std::uint64_t m_recordsTaken = 0;
    std::map<std::uint16_t, Schema> m_schemas;
    std::map<std::uint16_t, Channel> m_channels;
    // The chunk being read: its records (decompressed) and how far they have been taken.
    std::vector<std::uint8_t> m_chunk;
    std::size_t m_chunkStart = 0;
    std::size_t m_chunkPosition = 0;
    bool m_reachedDataEnd = false;
    bool m_damaged = false;
    std::string m_refusal;
    std::string m_problem;
};
