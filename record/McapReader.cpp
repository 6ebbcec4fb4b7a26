#include "record/McapReader.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>

namespace {

// A chunk larger than this is taken as damage rather than allocated.
constexpr std::uint64_t kMaxChunkBytes = 1ull << 30;

}  // namespace

McapReader::~McapReader() {
    Close();
}

bool McapReader::Open(const std::string& path) {
    Close();
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr) {
        return false;
    }
    std::fseek(m_file, 0, SEEK_END);
    const long size = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_SET);
    m_fileBytes = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    std::uint8_t magic[sizeof(kMcapMagic)];
    std::uint8_t opcode = 0;
    std::vector<std::uint8_t> header;
    if (std::fread(magic, 1, sizeof(magic), m_file) != sizeof(magic) ||
        std::memcmp(magic, kMcapMagic, sizeof(magic)) != 0 || !ReadRecord(opcode, header) ||
        opcode != McapOp::Header) {
        Close();
        return false;
    }
    return true;
}

void McapReader::Close() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
    m_file = nullptr;
    m_schemas.clear();
    m_channels.clear();
    m_pending.clear();
    m_reachedDataEnd = false;
    m_damaged = false;
}

const McapReader::Channel* McapReader::FindChannel(const std::string& topic) const {
    for (const auto& [id, channel] : m_channels) {
        if (channel.topic == topic) {
            return &channel;
        }
    }
    return nullptr;
}

bool McapReader::ReadRecord(std::uint8_t& opcode, std::vector<std::uint8_t>& content) {
    std::uint8_t prefix[kMcapRecordPrefixBytes];
    const std::size_t got = std::fread(prefix, 1, sizeof(prefix), m_file);
    if (got != sizeof(prefix)) {
        m_damaged = m_damaged || got != 0;
        return false;
    }
    McapCursor cursor(prefix + 1, 8);
    const std::uint64_t length = cursor.U64();
    const long position = std::ftell(m_file);
    if (position < 0 || length > m_fileBytes - static_cast<std::uint64_t>(position)) {
        m_damaged = true;
        return false;
    }
    opcode = prefix[0];
    content.resize(length);
    if (std::fread(content.data(), 1, length, m_file) != length) {
        m_damaged = true;
        return false;
    }
    return true;
}

bool McapReader::Next(Message& message) {
    while (m_pending.empty()) {
        if (m_file == nullptr || m_reachedDataEnd || m_damaged) {
            return false;
        }
        std::uint8_t opcode = 0;
        std::vector<std::uint8_t> content;
        if (!ReadRecord(opcode, content)) {
            return false;
        }
        if (opcode == McapOp::DataEnd) {
            m_reachedDataEnd = true;
            return false;
        }
        const bool ok = opcode == McapOp::Chunk
                            ? OpenChunk(content)
                            : TakeRecord(opcode, content.data(), content.size());
        // Messages taken from a chunk before its damage still count.
        m_damaged = m_damaged || !ok;
    }
    message = std::move(m_pending.front());
    m_pending.pop_front();
    return true;
}

bool McapReader::TakeRecord(std::uint8_t opcode, const std::uint8_t* data, std::size_t size) {
    McapCursor cursor(data, size);
    if (opcode == McapOp::Schema) {
        Schema schema;
        schema.id = cursor.U16();
        schema.name = cursor.String();
        schema.encoding = cursor.String();
        schema.data = cursor.String();
        if (!cursor.Failed()) {
            m_schemas[schema.id] = std::move(schema);
        }
    } else if (opcode == McapOp::Channel) {
        Channel channel;
        channel.id = cursor.U16();
        channel.schemaId = cursor.U16();
        channel.topic = cursor.String();
        channel.encoding = cursor.String();
        channel.metadata = cursor.StringMap();
        if (!cursor.Failed()) {
            m_channels[channel.id] = std::move(channel);
        }
    } else if (opcode == McapOp::Message) {
        Message message;
        message.channelId = cursor.U16();
        message.sequence = cursor.U32();
        message.logTimeNs = cursor.U64();
        (void)cursor.U64();  // publish time
        const auto [bytes, count] = cursor.Bytes(cursor.Remaining());
        if (!cursor.Failed() && m_channels.count(message.channelId) != 0) {
            message.data.assign(bytes, bytes + count);
            m_pending.push_back(std::move(message));
        } else {
            return false;
        }
    }
    // Other records (indexes, attachments, metadata) carry nothing a replay needs.
    return !cursor.Failed();
}

bool McapReader::OpenChunk(const std::vector<std::uint8_t>& content) {
    McapCursor cursor(content.data(), content.size());
    (void)cursor.U64();  // start time
    (void)cursor.U64();  // end time
    const std::uint64_t uncompressedSize = cursor.U64();
    const std::uint32_t crc = cursor.U32();
    const std::string compression = cursor.String();
    const std::uint64_t recordsSize = cursor.U64();
    if (cursor.Failed() || recordsSize > cursor.Remaining() || uncompressedSize > kMaxChunkBytes) {
        return false;
    }
    const auto [records, size] = cursor.Bytes(recordsSize);
    std::vector<std::uint8_t> plain;
    if (compression.empty()) {
        plain.assign(records, records + size);
    } else if (compression == "zstd") {
        plain.resize(uncompressedSize);
        const std::size_t got = ZSTD_decompress(plain.data(), plain.size(), records, size);
        if (ZSTD_isError(got) != 0 || got != uncompressedSize) {
            return false;
        }
    } else {
        return false;
    }
    if (plain.size() != uncompressedSize ||
        (crc != 0 && McapCrc32(0, plain.data(), plain.size()) != crc)) {
        return false;
    }
    McapCursor inner(plain.data(), plain.size());
    while (inner.Remaining() > 0) {
        const std::uint8_t opcode = inner.U8();
        const std::uint64_t length = inner.U64();
        if (inner.Failed() || length > inner.Remaining()) {
            return false;
        }
        const auto [bytes, count] = inner.Bytes(length);
        if (!TakeRecord(opcode, bytes, count)) {
            return false;
        }
    }
    return true;
}
