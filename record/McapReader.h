#pragma once
// Reads an MCAP file front to back: schemas, channels and messages, from plain records and from
// chunks (zstd or uncompressed, CRC checked). A file cut short (a killed recording) reads up to
// its last complete record; Damaged() tells whether anything after that was unreadable.

#include <cstdint>
#include <cstdio>
#include <deque>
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

    McapReader() = default;
    ~McapReader();
    McapReader(const McapReader&) = delete;
    McapReader& operator=(const McapReader&) = delete;

    [[nodiscard]] bool Open(const std::string& path);
    void Close();
    // The next message in file order; false at the end of the data.
    [[nodiscard]] bool Next(Message& message);

    const std::map<std::uint16_t, Schema>& Schemas() const { return m_schemas; }
    const std::map<std::uint16_t, Channel>& Channels() const { return m_channels; }
    // The channel with this topic, or null.
    const Channel* FindChannel(const std::string& topic) const;
    bool ReachedDataEnd() const { return m_reachedDataEnd; }
    bool Damaged() const { return m_damaged; }

private:
    bool ReadRecord(std::uint8_t& opcode, std::vector<std::uint8_t>& content);
    bool TakeRecord(std::uint8_t opcode, const std::uint8_t* data, std::size_t size);
    bool OpenChunk(const std::vector<std::uint8_t>& content);

    std::FILE* m_file = nullptr;
    std::uint64_t m_fileBytes = 0;
    std::map<std::uint16_t, Schema> m_schemas;
    std::map<std::uint16_t, Channel> m_channels;
    std::deque<Message> m_pending;
    bool m_reachedDataEnd = false;
    bool m_damaged = false;
};
