/*
 * Opens an MCAP file, walks its record lengths once to turn away sizes past the limits, then hands
 * out messages one call at a time. Next takes records from m_chunk while it holds unread bytes and
 * goes to the file when it runs out; schemas and channels met on the way go into maps, against
 * which a message's channel is checked. Fail and Refuse keep the first thing that went wrong,
 * while Charge and CountRecord keep the running totals that the limits are measured against.
 */
#include "record/McapReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/LittleEndian.h"

namespace {

// A chunk's output buffer starts at this size and doubles as output arrives, so a claim the
// data does not bear out costs nothing.
constexpr std::size_t kFirstChunkBufferBytes = 1 << 20;

// Whole mebibytes print as MiB and the rest as bytes, so no amount is rounded: 67108864 gives "64
// MiB", 1000 gives "1000 bytes".
std::string SizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kMib = 1 << 20;
    return bytes % kMib == 0 ? std::to_string(bytes / kMib) + " MiB"
                             : std::to_string(bytes) + " bytes";
}

// A name read from the file, fit for a one-line message: printable ASCII as it is, other bytes
// as \xNN, and no more than a few dozen of them.
std::string PrintableName(const std::string& name) {
    constexpr std::size_t kMostShown = 32;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : name.substr(0, kMostShown)) {
        // Through unsigned char, since a plain char may be negative and its shift would then index
        // outside kHex. A newline comes out as \x0a and a backslash as \x5c, so a name cannot
        // imitate an escape.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            shown += c;
        } else {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0f];
        }
    }
    return name.size() > kMostShown ? shown + "..." : shown;
}

struct DecompressorFree {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

}  // namespace

McapReader::~McapReader() {
    Close();
}

bool McapReader::Open(const std::string& path) {
    return Open(path, Limits{});
}

bool McapReader::Open(const std::string& path, const Limits& limits) {
    Close();
    m_limits = limits;
    if (!OpenFile(path) || !ReadStart() || !ClaimsFit()) {
        // Close wipes both texts along with the rest of the state, so they are copied first and
        // put back for the caller. Damaged() reads false after a failed Open, as Close resets it.
        const std::string refusal = m_refusal;
        const std::string problem = m_problem;
        Close();
        m_refusal = refusal;
        m_problem = problem;
        return false;
    }
    return true;
}

bool McapReader::OpenFile(const std::string& path) {
    // Non-blocking, so that a FIFO is turned away at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return Fail(std::strerror(errno));
    }
    struct stat status {};
    const bool statted = ::fstat(fd, &status) == 0;
    const int statError = errno;
    if (!statted || !S_ISREG(status.st_mode)) {
        ::close(fd);
        // The reader seeks and measures the file, which only a regular file allows.
        return Fail(!statted                  ? std::strerror(statError)
                    : S_ISDIR(status.st_mode) ? std::strerror(EISDIR)
                                              : "not a regular file");
    }
    m_file = ::fdopen(fd, "rb");
    // Once fdopen succeeds the stream owns the descriptor and fclose releases it; when it fails
    // the descriptor is still ours to close.
    if (m_file == nullptr) {
        const int openError = errno;
        ::close(fd);
        return Fail(std::strerror(openError));
    }
    m_fileBytes = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool McapReader::ReadStart() {
    if (m_fileBytes == 0) {
        return Fail("it is empty");
    }
    std::uint8_t magic[sizeof(kMcapMagic)];
    if (std::fread(magic, 1, sizeof(magic), m_file) != sizeof(magic) ||
        std::memcmp(magic, kMcapMagic, sizeof(magic)) != 0) {
        return Fail("not an MCAP file");
    }
    std::uint8_t opcode = 0;
    std::vector<std::uint8_t> header;
    // The header goes through ReadRecord, so it counts toward the record and byte totals. If
    // ReadRecord gave its own reason, such as a length past the limit, Fail keeps that one and
    // drops this text.
    if (!ReadRecord(opcode, header) || opcode != McapOp::Header) {
        return Fail("no header record after the MCAP magic");
    }
    return true;
}

bool McapReader::ClaimsFit() {
    // A walk over the records' lengths and the chunks' claimed sizes, reading no content, so
    // that a file claiming more than the limits is refused before any of it is decompressed.
    const long dataStart = std::ftell(m_file);
    std::uint64_t claimed = m_bytesTaken;
    long position = dataStart;
    // Opcode and length, then a chunk's times, uncompressed size, CRC and compression's length.
    std::uint8_t prefix[kMcapRecordPrefixBytes + 32];
    // Running out of bytes or meeting DataEnd ends the walk without an error: a recording cut
    // short still opens, and Next reports a cut inside a record.
    while (position >= 0 && std::fseek(m_file, position, SEEK_SET) == 0) {
        const std::size_t got = std::fread(prefix, 1, sizeof(prefix), m_file);
        if (got < kMcapRecordPrefixBytes || prefix[0] == McapOp::DataEnd) {
            break;
        }
        const auto start = static_cast<std::uint64_t>(position);
        const std::uint64_t length = ReadLe64(prefix + 1);
        if (length > m_limits.chunkBytes) {
            return RefuseLongRecord(start, length);
        }
        if (length > m_fileBytes - start - kMcapRecordPrefixBytes) {
            break;  // cut short here
        }
        claimed += length;
        // A compressed chunk is charged twice, for its stored bytes and for its output: 1000 bytes
        // of content claiming 5000 uncompressed add 6000. The claim lies 16 bytes into the
        // content, after two 8-byte times, and the compression's length at 28, after the claim and
        // a 4-byte CRC. A zero length means the records are stored plain, and the record's length
        // has covered them already.
        if (prefix[0] == McapOp::Chunk && got == sizeof(prefix) &&
            ReadLe32(prefix + kMcapRecordPrefixBytes + 28) != 0) {
            const std::uint64_t uncompressed = ReadLe64(prefix + kMcapRecordPrefixBytes + 16);
            if (uncompressed > m_limits.chunkBytes) {
                return RefuseLargeChunk(start, uncompressed);
            }
            claimed += uncompressed;
        }
        if (claimed > m_limits.totalBytes) {
            return Refuse("its records and chunks claim more than " +
                          SizeText(m_limits.totalBytes) + " in all");
        }
        position += static_cast<long>(kMcapRecordPrefixBytes + length);
    }
    if (std::fseek(m_file, dataStart, SEEK_SET) != 0) {
        return Fail(std::strerror(errno));
    }
    return true;
}

bool McapReader::RefuseLongRecord(std::uint64_t start, std::uint64_t length) {
    return Refuse("the record at byte " + std::to_string(start) + " claims " +
                  std::to_string(length) + " bytes, more than the " +
                  SizeText(m_limits.chunkBytes) + " one record may hold");
}

bool McapReader::RefuseLargeChunk(std::uint64_t start, std::uint64_t uncompressed) {
    return Refuse("the chunk at byte " + std::to_string(start) + " claims " +
                  std::to_string(uncompressed) + " bytes uncompressed, more than the " +
                  SizeText(m_limits.chunkBytes) + " one chunk may hold");
}

void McapReader::Close() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
    m_file = nullptr;
    m_bytesTaken = 0;
    m_recordsTaken = 0;
    m_schemas.clear();
    m_channels.clear();
    m_chunk.clear();
    m_chunk.shrink_to_fit();
    m_chunkStart = 0;
    m_chunkPosition = 0;
    m_reachedDataEnd = false;
    m_damaged = false;
    m_refusal.clear();
    m_problem.clear();
}

// Channels appear as Next meets their records, so right after Open this finds nothing. When two
// channels share a topic the one with the lowest id is returned, as the map runs in id order. The
// pointer refers into the map and lasts until Close or another Open.
const McapReader::Channel* McapReader::FindChannel(const std::string& topic) const {
    for (const auto& [id, channel] : m_channels) {
        if (channel.topic == topic) {
            return &channel;
        }
    }
    return nullptr;
}

// Keeps the first problem, since callers up the chain add vaguer ones: a failed CRC check in
// OpenChunk comes back to Next, whose "is damaged" is then ignored. It returns false so that
// callers can return its result directly.
bool McapReader::Fail(std::string problem) {
    if (m_problem.empty()) {
        m_problem = std::move(problem);
    }
    m_damaged = true;
    return false;
}

bool McapReader::Refuse(std::string reason) {
    if (m_refusal.empty()) {
        m_refusal = reason;
    }
    return Fail(std::move(reason));
}

std::string McapReader::RecordPlace() const {
    // A chunk's records are taken from its buffer; a plain record was read into nothing else.
    return m_chunk.empty() ? "the record at byte " + std::to_string(m_chunkStart)
                           : "a record in the chunk at byte " + std::to_string(m_chunkStart);
}

bool McapReader::Charge(std::uint64_t bytes) {
    // Compared by subtraction, as adding a huge claim to m_bytesTaken could wrap around and pass.
    // m_bytesTaken stays at or below totalBytes, so the subtraction cannot wrap: with a limit of
    // 100 and 90 taken, 10 more are accepted and 11 refused.
    if (bytes > m_limits.totalBytes - m_bytesTaken) {
        return Refuse("its records, read or decompressed, come to more than " +
                      SizeText(m_limits.totalBytes));
    }
    m_bytesTaken += bytes;
    return true;
}

bool McapReader::CountRecord() {
    if (m_recordsTaken == m_limits.records) {
        return Refuse("it holds more than " + std::to_string(m_limits.records) + " records");
    }
    ++m_recordsTaken;
    return true;
}

bool McapReader::ReadRecord(std::uint8_t& opcode, std::vector<std::uint8_t>& content) {
    const long start = std::ftell(m_file);
    std::uint8_t prefix[kMcapRecordPrefixBytes];
    const std::size_t got = std::fread(prefix, 1, sizeof(prefix), m_file);
    if (got != sizeof(prefix)) {
        // No bytes at all means the file ended between two records. That sets no problem, so Next
        // just returns false; ReachedDataEnd() tells such an ending from one closed by a DataEnd
        // record.
        if (got != 0) {
            Fail("it ends inside the record at byte " + std::to_string(start));
        }
        return false;
    }
    McapCursor cursor(prefix + 1, 8);
    const std::uint64_t length = cursor.U64();
    if (length > m_limits.chunkBytes) {
        return RefuseLongRecord(static_cast<std::uint64_t>(start), length);
    }
    const long position = std::ftell(m_file);
    if (position < 0 || length > m_fileBytes - static_cast<std::uint64_t>(position)) {
        // The file ends inside this record: a recording cut short, readable up to here.
        return Fail("it ends inside the record at byte " + std::to_string(start));
    }
    // The tests of length come before the resize below, so that memory is sized only by a length
    // the file can hold and the limits allow.
    if (!CountRecord() || !Charge(length)) {
        return false;
    }
    opcode = prefix[0];
    m_chunkStart = static_cast<std::size_t>(start);
    content.resize(length);
    if (std::fread(content.data(), 1, length, m_file) != length) {
        return Fail("it cannot be read past byte " + std::to_string(start));
    }
    return true;
}

// Loops until a message turns up: schema, channel and other records are taken in without
// returning. A false return may leave message partly overwritten, because TakeRecord fills its
// fields before it knows the record is whole.
bool McapReader::Next(Message& message) {
    while (true) {
        bool gotMessage = false;
        if (m_chunkPosition < m_chunk.size()) {
            if (!NextInChunk(message, gotMessage)) {
                // Messages taken from a chunk before its damage still count.
                return Fail(RecordPlace() + " is damaged");
            }
            if (gotMessage) {
                return true;
            }
            continue;
        }
        if (m_file == nullptr || m_reachedDataEnd || m_damaged) {
            return false;
        }
        // The finished chunk's buffer is kept for the next: its size is bounded by the limits.
        m_chunk.clear();
        m_chunkPosition = 0;
        std::uint8_t opcode = 0;
        std::vector<std::uint8_t> content;
        if (!ReadRecord(opcode, content)) {
            return false;
        }
        if (opcode == McapOp::DataEnd) {
            m_reachedDataEnd = true;
            return false;
        }
        const bool ok = opcode == McapOp::Chunk ? OpenChunk(content)
                                                : TakeRecord(opcode, content.data(), content.size(),
                                                             message, gotMessage);
        if (!ok) {
            return Fail(RecordPlace() + " is damaged");
        }
        if (gotMessage) {
            return true;
        }
    }
}

// Takes one record from the unread part of m_chunk. Its bytes were charged with the chunk, so only
// the record is counted here. A chunk opcode inside a chunk goes to TakeRecord, which passes over
// it, so chunks are not opened within chunks.
bool McapReader::NextInChunk(Message& message, bool& gotMessage) {
    McapCursor inner(m_chunk.data() + m_chunkPosition, m_chunk.size() - m_chunkPosition);
    const std::uint8_t opcode = inner.U8();
    const std::uint64_t length = inner.U64();
    if (inner.Failed() || length > inner.Remaining()) {
        return Refuse("a record in the chunk at byte " + std::to_string(m_chunkStart) +
                      " runs past the chunk's end");
    }
    if (!CountRecord()) {
        return false;
    }
    const auto [bytes, count] = inner.Bytes(length);
    m_chunkPosition += inner.Position();
    return TakeRecord(opcode, bytes, count, message, gotMessage);
}

bool McapReader::TakeRecord(std::uint8_t opcode, const std::uint8_t* data, std::size_t size,
                            Message& message, bool& gotMessage) {
    // Fields are read without checking one by one, and Failed() is looked at before anything goes
    // into a map, so a record that ends early leaves no half-filled schema or channel. A second
    // record with the same id replaces the first.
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
        message.channelId = cursor.U16();
        message.sequence = cursor.U32();
        message.logTimeNs = cursor.U64();
        (void)cursor.U64();  // publish time
        const auto [bytes, count] = cursor.Bytes(cursor.Remaining());
        if (cursor.Failed()) {
            return false;
        }
        if (m_channels.count(message.channelId) == 0) {
            return Fail(RecordPlace() + " is a message on channel " +
                        std::to_string(message.channelId) + ", which no record before it names");
        }
        message.data.assign(bytes, bytes + count);
        gotMessage = true;
    }
    // Other records (indexes, attachments, metadata) carry nothing a replay needs.
    return !cursor.Failed();
}

bool McapReader::OpenChunk(std::vector<std::uint8_t>& content) {
    McapCursor cursor(content.data(), content.size());
    (void)cursor.U64();  // start time
    (void)cursor.U64();  // end time
    const std::uint64_t uncompressedSize = cursor.U64();
    const std::uint32_t crc = cursor.U32();
    const std::string compression = cursor.String();
    const std::uint64_t recordsSize = cursor.U64();
    const std::string where = "the chunk at byte " + std::to_string(m_chunkStart);
    if (cursor.Failed() || recordsSize > cursor.Remaining()) {
        return Refuse(where + " claims more records than it holds");
    }
    const auto [records, size] = cursor.Bytes(recordsSize);
    if (compression.empty()) {
        if (uncompressedSize != size) {
            return Refuse(where + " claims " + std::to_string(uncompressedSize) +
                          " bytes of records and holds " + std::to_string(size));
        }
        // The records are read where they lie in the record's own bytes.
        m_chunkPosition = static_cast<std::size_t>(records - content.data());
        // Swapping hands over the buffer without copying. With no compression name the fields
        // before the records take 8 + 8 + 8 + 4 + 4 + 8 = 40 bytes, so 100 bytes of records give a
        // position of 40 and a buffer cut to 140.
        m_chunk.swap(content);
        m_chunk.resize(m_chunkPosition + size);
    } else if (compression == "zstd") {
        if (uncompressedSize > m_limits.chunkBytes) {
            return RefuseLargeChunk(m_chunkStart, uncompressedSize);
        }
        if (!Charge(uncompressedSize) || !Decompress(records, size, uncompressedSize)) {
            // Decompress may have left part of its output here, and Next would read it as records
            // if it stayed.
            m_chunk.clear();
            return false;
        }
        content.clear();
        content.shrink_to_fit();
        m_chunkPosition = 0;
    } else {
        return Fail(where + " is compressed with '" + PrintableName(compression) +
                    "', which is not read here");
    }
    const std::uint8_t* plain = m_chunk.data() + m_chunkPosition;
    const std::size_t plainSize = m_chunk.size() - m_chunkPosition;
    // The CRC is of the uncompressed records, hence the check after decompression. A stored value
    // of 0 means the file gives none.
    if (crc != 0 && McapCrc32(0, plain, plainSize) != crc) {
        m_chunk.clear();
        return Fail(where + " fails its CRC check");
    }
    return true;
}

// Streams the data into m_chunk and demands exactly claimedBytes in the end. The buffer does not
// outgrow the claim, so on success its size equals the output and needs no trimming. The caller
// has already held the claim to the limits.
bool McapReader::Decompress(const std::uint8_t* data, std::size_t size,
                            std::uint64_t claimedBytes) {
    const std::string where = "the chunk at byte " + std::to_string(m_chunkStart);
    const std::unique_ptr<ZSTD_DCtx, DecompressorFree> context(ZSTD_createDCtx());
    if (!context) {
        return Fail(where + " cannot be decompressed: no memory for it");
    }
    const auto claimed = static_cast<std::size_t>(claimedBytes);
    m_chunk.clear();
    ZSTD_inBuffer in{data, size, 0};
    std::size_t produced = 0;
    std::size_t frameUnfinished = 1;
    std::uint8_t spill = 0;  // catches output past the claim
    while (in.pos < in.size || frameUnfinished != 0) {
        if (produced == m_chunk.size() && produced < claimed) {
            // For a claim of 3 MiB the buffer goes 1 MiB, 2 MiB, then 3 MiB, where the claim caps
            // the next doubling.
            m_chunk.resize(std::min(claimed, std::max(produced * 2, kFirstChunkBufferBytes)));
        }
        // With the claim reached, one spare byte is offered in place of the full buffer: zstd can
        // finish the frame, and a byte landing there shows the data holds more than claimed.
        ZSTD_outBuffer out = produced < claimed ? ZSTD_outBuffer{m_chunk.data() + produced,
                                                                 m_chunk.size() - produced, 0}
                                                : ZSTD_outBuffer{&spill, 1, 0};
        const std::size_t consumed = in.pos;
        frameUnfinished = ZSTD_decompressStream(context.get(), &out, &in);
        if (ZSTD_isError(frameUnfinished) != 0) {
            return Fail(where + " does not decompress: " + ZSTD_getErrorName(frameUnfinished));
        }
        if (produced == claimed && out.pos > 0) {
            return Refuse(where + " decompresses to more than the " + std::to_string(claimed) +
                          " bytes it claims");
        }
        produced += out.pos;
        // Output room is offered on each pass, so no progress on either side means the input ended
        // in mid-frame; without this test the loop would not end.
        if (out.pos == 0 && in.pos == consumed) {
            return Fail(where + " ends inside its compressed data");
        }
    }
    if (produced != claimed) {
        return Refuse(where + " decompresses to " + std::to_string(produced) + " bytes, not the " +
                      std::to_string(claimed) + " it claims");
    }
    return true;
}
