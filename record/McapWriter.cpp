/*
 * Builds an MCAP file: records collect in m_chunk, and a full chunk is written with its message
 * indexes, on a worker thread if the options ask for one. Open starts the file, PutInPlace writes
 * the first chunk and moves the file to its path, and Close adds the summary and footer. m_offset,
 * m_dataCrc and m_chunkIndexes are used without a lock, which holds because one thread at a time
 * touches them: the caller until the worker starts and after it is joined, the worker in between.
 * The failure state and m_fileBytes are shared and sit behind m_statusMutex.
 */
#include "record/McapWriter.h"

#include <unistd.h>
#include <zstd.h>

#include <cerrno>

#include "base/SystemErrorText.h"

namespace {

constexpr std::string_view kZstd = "zstd";
// FlushChunk waits once this many chunks are queued, which bounds the memory held when writing is
// slower than the caller.
constexpr std::size_t kMaxQueuedChunks = 8;

// Used for both the record in the chunk and its copy in the summary, so the two hold the same
// bytes.
std::vector<std::uint8_t> SchemaContent(std::uint16_t id, std::string_view name,
                                        std::string_view encoding, std::string_view data) {
    std::vector<std::uint8_t> content;
    McapPut16(content, id);
    McapPutString(content, name);
    McapPutString(content, encoding);
    McapPutString(content, data);  // uint32 length-prefixed bytes, laid out as a string
    return content;
}

std::vector<std::uint8_t> ChannelContent(std::uint16_t id, std::uint16_t schemaId,
                                         std::string_view topic, std::string_view encoding,
                                         const McapStringMap& metadata) {
    std::vector<std::uint8_t> content;
    McapPut16(content, id);
    McapPut16(content, schemaId);
    McapPutString(content, topic);
    McapPutString(content, encoding);
    McapPutStringMap(content, metadata);
    return content;
}

void AppendRecord(std::vector<std::uint8_t>& out, std::uint8_t opcode,
                  const std::vector<std::uint8_t>& content) {
    const std::vector<std::uint8_t> record = McapRecord(opcode, content);
    out.insert(out.end(), record.begin(), record.end());
}

// All of bytes, or the error that stopped it (0 when all went).
int WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A write of nothing sets no errno and could repeat without end, so it is reported as an
        // I/O error.
        if (written == 0) {
            return EIO;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace

McapWriter::~McapWriter() {
    if (IsOpen()) {
        (void)Close();
    }
}

bool McapWriter::Open(const std::string& path, std::string_view profile, std::string_view library) {
    return Open(path, profile, library, Options{});
}

bool McapWriter::Open(const std::string& path, std::string_view profile, std::string_view library,
                      const Options& options) {
    if (IsOpen()) {
        (void)Close();
    }
    Reset();  // ids, counts and indexes of an earlier file go
    m_options = options;
    m_inPlace = false;
    m_fd = m_file.Create(path, options.replace);
    if (m_fd < 0) {
        Fail(m_file.Problem());
        return false;
    }
    std::vector<std::uint8_t> start(std::begin(kMcapMagic), std::end(kMcapMagic));
    std::vector<std::uint8_t> header;
    McapPutString(header, profile);
    McapPutString(header, library);
    AppendRecord(start, McapOp::Header, header);
    if (!WriteBytes(start)) {
        Abandon();
        return false;
    }
    return true;
}

// Takes effect once per file, from the first FlushChunk or from Close if not sooner, and writes
// what is pending on the calling thread. A failure up to the move abandons the file; later calls
// just report whether writing has failed.
bool McapWriter::PutInPlace() {
    if (!IsOpen()) {
        return false;
    }
    if (m_inPlace) {
        return !Failed();
    }
    // Written here, before the worker starts: the file takes its path only with them in it.
    if (!m_chunk.empty()) {
        (void)WriteChunk(TakeChunk());
    }
    if (!Failed() && !m_file.MoveIntoPlace()) {
        Fail(m_file.Problem());
    }
    if (Failed()) {
        Abandon();
        return false;
    }
    m_inPlace = true;
    if (m_options.worker) {
        // May be left true by the StopWorker of an earlier file; the new worker would then quit as
        // soon as it found the queue empty.
        m_stopWorker = false;
        m_worker = std::thread([this] { RunWorker(); });
    }
    return true;
}

// A file that never took its path goes.
void McapWriter::Abandon() {
    ::close(m_fd);
    m_fd = -1;
    m_file.Abandon();
}

void McapWriter::RunWorker() {
    for (;;) {
        std::unique_lock lock(m_queueMutex);
        m_queueChanged.wait(lock, [this] { return m_stopWorker || !m_queue.empty(); });
        if (m_queue.empty()) {
            return;  // stopped, and everything handed over is written
        }
        // The entry stays in the queue, moved from, while its chunk is written without the lock.
        // It thus still counts toward kMaxQueuedChunks, and popping it afterwards is what frees a
        // place for FlushChunk. Meanwhile chunks are added only at the back, so the front is still
        // this entry.
        PendingChunk chunk = std::move(m_queue.front());
        lock.unlock();
        (void)WriteChunk(chunk);
        lock.lock();
        m_queue.pop_front();
        m_queueChanged.notify_all();
    }
}

// The flag is set under the lock so that the worker cannot miss it between testing its condition
// and going to sleep. The worker empties the queue before it returns, so the join also waits for
// the writes still due.
void McapWriter::StopWorker() {
    if (!m_worker.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(m_queueMutex);
        m_stopWorker = true;
    }
    m_queueChanged.notify_all();
    m_worker.join();
}

std::uint16_t McapWriter::AddSchema(std::string_view name, std::string_view encoding,
                                    std::string_view data) {
    if (!IsOpen()) {
        return 0;
    }
    // Ids count up from 1, leaving 0 for the failed return. Channels are numbered the same way,
    // and Write relies on it to test an id against m_channels.size().
    const auto id = static_cast<std::uint16_t>(m_schemas.size() + 1);
    m_schemas.push_back({id, std::string(name), std::string(encoding), std::string(data)});
    AppendToChunk(McapRecord(McapOp::Schema, SchemaContent(id, name, encoding, data)));
    return id;
}

std::uint16_t McapWriter::AddChannel(std::uint16_t schemaId, std::string_view topic,
                                     std::string_view messageEncoding,
                                     const McapStringMap& metadata) {
    if (!IsOpen()) {
        return 0;
    }
    const auto id = static_cast<std::uint16_t>(m_channels.size() + 1);
    m_channels.push_back(
        {id, schemaId, std::string(topic), std::string(messageEncoding), metadata});
    AppendToChunk(McapRecord(McapOp::Channel,
                             ChannelContent(id, schemaId, topic, messageEncoding, metadata)));
    return id;
}

bool McapWriter::Write(std::uint16_t channelId, std::uint64_t logTimeNs, const std::uint8_t* data,
                       std::size_t size) {
    // After a failure nothing is kept: it would never reach the file.
    if (!IsOpen() || channelId == 0 || channelId > m_channels.size() || Failed()) {
        return false;
    }
    std::uint64_t& count = m_channelCounts[channelId];
    // Noted before the record is appended, so the offset is that of the record's opcode within the
    // uncompressed chunk.
    m_chunkIndex[channelId].emplace_back(logTimeNs, m_chunk.size());
    // The record goes straight into the chunk: a picture's text is copied once, not thrice.
    constexpr std::size_t kMessageHeaderBytes = 2 + 4 + 8 + 8;
    m_chunk.push_back(McapOp::Message);
    // The length leaves out the opcode and itself: 100 bytes of data give 2 + 4 + 8 + 8 + 100 =
    // 122, and the chunk grows by 131.
    McapPut64(m_chunk, kMessageHeaderBytes + size);
    McapPut16(m_chunk, channelId);
    McapPut32(m_chunk, static_cast<std::uint32_t>(count));
    McapPut64(m_chunk, logTimeNs);
    McapPut64(m_chunk, logTimeNs);  // publish time: the robot does not stamp its replies
    m_chunk.insert(m_chunk.end(), data, data + size);
    ++count;
    ++m_messageCount;
    // The first message sets the start, since the zero from Reset would otherwise stay the
    // minimum; the end can grow from zero.
    if (m_messageCount == 1 || logTimeNs < m_startTime) {
        m_startTime = logTimeNs;
    }
    if (logTimeNs > m_endTime) {
        m_endTime = logTimeNs;
    }
    if (!m_chunkHasMessages || logTimeNs < m_chunkStart) {
        m_chunkStart = logTimeNs;
    }
    if (!m_chunkHasMessages || logTimeNs > m_chunkEnd) {
        m_chunkEnd = logTimeNs;
    }
    m_chunkHasMessages = true;
    // With a worker running, true means the chunk was queued; a failed write shows in a later call
    // or in Failed().
    if (m_chunk.size() >= m_options.chunkBytes) {
        return FlushChunk();
    }
    return true;
}

std::uint64_t McapWriter::FileBytes() const {
    const std::lock_guard lock(m_statusMutex);
    return m_fileBytes;
}

bool McapWriter::Failed() const {
    const std::lock_guard lock(m_statusMutex);
    return m_failed;
}

std::string McapWriter::FailureReason() const {
    const std::lock_guard lock(m_statusMutex);
    return m_failureReason;
}

void McapWriter::Fail(const std::string& reason) {
    const std::lock_guard lock(m_statusMutex);
    if (!m_failed) {
        m_failed = true;
        m_failureReason = reason;
    }
}

void McapWriter::Reset() {
    {
        const std::lock_guard lock(m_statusMutex);
        m_failed = false;
        m_failureReason.clear();
        m_fileBytes = 0;
    }
    m_offset = 0;
    m_dataCrc = 0;
    m_schemas.clear();
    m_channels.clear();
    m_chunkIndexes.clear();
    m_channelCounts.clear();
    m_messageCount = 0;
    m_startTime = m_endTime = 0;
    m_chunk.clear();
    m_chunkIndex.clear();
    m_chunkStart = m_chunkEnd = 0;
    m_chunkHasMessages = false;
}

void McapWriter::AppendToChunk(const std::vector<std::uint8_t>& record) {
    m_chunk.insert(m_chunk.end(), record.begin(), record.end());
}

bool McapWriter::FlushChunk() {
    if (!IsOpen()) {
        return false;
    }
    if (Failed()) {
        // Nothing more is written after a failure, so the records are dropped rather than left to
        // pile up.
        m_chunk.clear();
        m_chunkIndex.clear();
        m_chunkHasMessages = false;
        return false;
    }
    if (!m_inPlace) {
        return PutInPlace();
    }
    if (m_chunk.empty()) {
        return true;
    }
    PendingChunk chunk = TakeChunk();
    if (!m_worker.joinable()) {
        return WriteChunk(chunk);
    }
    std::unique_lock lock(m_queueMutex);
    // After a failure the worker goes on emptying the queue, as WriteChunk returns at once, so
    // this wait ends in that case too.
    m_queueChanged.wait(lock, [this] { return m_queue.size() < kMaxQueuedChunks; });
    m_queue.push_back(std::move(chunk));
    m_queueChanged.notify_all();
    return !Failed();
}

// The swaps leave m_chunk and its index empty for the next chunk. A chunk holding just schemas and
// channels has no times, and gets 0 for both.
McapWriter::PendingChunk McapWriter::TakeChunk() {
    PendingChunk chunk;
    chunk.records.swap(m_chunk);
    chunk.index.swap(m_chunkIndex);
    chunk.startTime = m_chunkHasMessages ? m_chunkStart : 0;
    chunk.endTime = m_chunkHasMessages ? m_chunkEnd : 0;
    m_chunkHasMessages = false;
    return chunk;
}

bool McapWriter::WriteChunk(const PendingChunk& chunk) {
    if (Failed()) {
        return false;  // the chunks after a failed one are dropped
    }
    const std::vector<std::uint8_t>& records = chunk.records;
    std::vector<std::uint8_t> compressed;
    std::string_view compression;
    if (m_options.compress) {
        // The bound is the largest size zstd can need for this input, so a lack of room cannot
        // make the call fail.
        compressed.resize(ZSTD_compressBound(records.size()));
        const std::size_t size = ZSTD_compress(compressed.data(), compressed.size(), records.data(),
                                               records.size(), m_options.zstdLevel);
        if (ZSTD_isError(size) != 0) {
            Fail("compression failed");
            return false;
        }
        compressed.resize(size);
        compression = kZstd;
    } else {
        compressed = records;
    }

    const std::uint64_t offset = m_offset;
    ChunkIndex index{};
    index.startTime = chunk.startTime;
    index.endTime = chunk.endTime;
    index.offset = offset;
    index.compressedSize = compressed.size();
    index.uncompressedSize = records.size();

    std::vector<std::uint8_t> content;
    content.reserve(40 + compression.size() + compressed.size());
    McapPut64(content, index.startTime);
    McapPut64(content, index.endTime);
    McapPut64(content, records.size());
    McapPut32(content, McapCrc32(0, records.data(), records.size()));
    McapPutString(content, compression);
    McapPut64(content, compressed.size());
    content.insert(content.end(), compressed.begin(), compressed.end());
    std::vector<std::uint8_t> out = McapRecord(McapOp::Chunk, content);
    index.length = out.size();

    // The message indexes follow the chunk, one per channel with messages in it.
    const std::uint64_t indexesStart = offset + out.size();
    for (const auto& [channelId, entries] : chunk.index) {
        // Offsets are from the start of the file, taken before the index record is appended. With
        // the chunk at 1000 and its record 500 bytes long, the first index lies at 1500; for 3
        // messages it holds 2 + 4 + 3 * 16 = 54 bytes, 63 with opcode and length, so the next lies
        // at 1563.
        index.messageIndexOffsets[channelId] = offset + out.size();
        std::vector<std::uint8_t> indexContent;
        McapPut16(indexContent, channelId);
        McapPut32(indexContent, static_cast<std::uint32_t>(entries.size() * 16));
        for (const auto& [time, offsetInChunk] : entries) {
            McapPut64(indexContent, time);
            McapPut64(indexContent, offsetInChunk);
        }
        AppendRecord(out, McapOp::MessageIndex, indexContent);
    }
    index.messageIndexLength = offset + out.size() - indexesStart;

    if (!WriteBytes(out)) {
        return false;
    }
    // Added only after the write went through, so the summary lists no chunk whose write failed.
    m_chunkIndexes.push_back(std::move(index));
    return true;
}

// One write of whole records. Part of them in the file would make a reader reject what follows
// the last whole one, so a failed write is cut off again (we made the file: nobody else
// appends), and no write is tried after it.
bool McapWriter::WriteBytes(const std::vector<std::uint8_t>& bytes) {
    if (Failed()) {
        return false;
    }
    const int error = WriteAll(m_fd, bytes.data(), bytes.size());
    if (error != 0) {
        Fail(SystemErrorText(error));
        // Should the cut fail too, a reader still reads up to the last whole record.
        [[maybe_unused]] const bool cut = ::ftruncate(m_fd, static_cast<off_t>(m_offset)) == 0;
        return false;
    }
    // m_offset moves only past whole writes; that makes it the right length to cut a failed one
    // back to.
    m_dataCrc = McapCrc32(m_dataCrc, bytes.data(), bytes.size());
    m_offset += bytes.size();
    const std::lock_guard lock(m_statusMutex);
    m_fileBytes = m_offset;
    return true;
}

bool McapWriter::FinishChunks() {
    if (!IsOpen()) {
        return false;
    }
    (void)FlushChunk();
    StopWorker();
    // The result is final only after the join; before it, a queued chunk could still fail.
    return !Failed();
}

bool McapWriter::Close() {
    if (!IsOpen() || (!m_inPlace && !PutInPlace())) {
        return false;
    }
    // A file that fails here stays at its path with the records written so far, but gets no
    // DataEnd, summary or footer.
    if (!FinishChunks()) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    bool ok = true;

    std::vector<std::uint8_t> dataEnd;
    // Taken before the DataEnd record is written, so the CRC covers the file from its opening
    // magic to the end of the last chunk's indexes.
    McapPut32(dataEnd, m_dataCrc);
    ok = WriteBytes(McapRecord(McapOp::DataEnd, dataEnd)) && ok;

    // The summary, grouped by opcode, each group listed in the summary offsets.
    const std::uint64_t summaryStart = m_offset;
    std::vector<std::uint8_t> summary;
    std::vector<std::uint8_t> offsets;
    // Finds a group's place by the summary's size before and after writeGroup. With summaryStart
    // at 5000 and 120 bytes of schemas, the channel group begins at 5120. A group that adds
    // nothing gets no offset record.
    auto group = [&](std::uint8_t opcode, auto&& writeGroup) {
        const std::size_t before = summary.size();
        writeGroup();
        if (summary.size() == before) {
            return;
        }
        std::vector<std::uint8_t> content;
        content.push_back(opcode);
        McapPut64(content, summaryStart + before);
        McapPut64(content, summary.size() - before);
        AppendRecord(offsets, McapOp::SummaryOffset, content);
    };
    group(McapOp::Schema, [&] {
        for (const Schema& s : m_schemas) {
            AppendRecord(summary, McapOp::Schema, SchemaContent(s.id, s.name, s.encoding, s.data));
        }
    });
    group(McapOp::Channel, [&] {
        for (const Channel& c : m_channels) {
            AppendRecord(summary, McapOp::Channel,
                         ChannelContent(c.id, c.schemaId, c.topic, c.encoding, c.metadata));
        }
    });
    group(McapOp::ChunkIndex, [&] {
        for (const ChunkIndex& i : m_chunkIndexes) {
            std::vector<std::uint8_t> content;
            McapPut64(content, i.startTime);
            McapPut64(content, i.endTime);
            McapPut64(content, i.offset);
            McapPut64(content, i.length);
            // Bytes, not entries: a 2-byte channel id and an 8-byte offset make 10, so two
            // channels give 20.
            McapPut32(content, static_cast<std::uint32_t>(i.messageIndexOffsets.size() * 10));
            for (const auto& [channelId, offset] : i.messageIndexOffsets) {
                McapPut16(content, channelId);
                McapPut64(content, offset);
            }
            McapPut64(content, i.messageIndexLength);
            McapPutString(content, m_options.compress ? kZstd : std::string_view{});
            McapPut64(content, i.compressedSize);
            McapPut64(content, i.uncompressedSize);
            AppendRecord(summary, McapOp::ChunkIndex, content);
        }
    });
    group(McapOp::Statistics, [&] {
        std::vector<std::uint8_t> content;
        McapPut64(content, m_messageCount);
        McapPut16(content, static_cast<std::uint16_t>(m_schemas.size()));
        McapPut32(content, static_cast<std::uint32_t>(m_channels.size()));
        McapPut32(content, 0);  // attachments
        McapPut32(content, 0);  // metadata records
        McapPut32(content, static_cast<std::uint32_t>(m_chunkIndexes.size()));
        McapPut64(content, m_startTime);
        McapPut64(content, m_endTime);
        McapPut32(content, static_cast<std::uint32_t>(m_channelCounts.size() * 10));
        for (const auto& [channelId, count] : m_channelCounts) {
            McapPut16(content, channelId);
            McapPut64(content, count);
        }
        AppendRecord(summary, McapOp::Statistics, content);
    });

    std::vector<std::uint8_t> tail = summary;
    tail.insert(tail.end(), offsets.begin(), offsets.end());
    // The footer: its CRC runs from the summary's start through the footer's offset fields.
    std::vector<std::uint8_t> footerRecord{McapOp::Footer};
    // Put together field by field because the CRC covers the opcode, the length and both offsets,
    // yet is itself the record's last field; McapRecord takes the content already finished.
    McapPut64(footerRecord, kMcapFooterContentBytes);
    McapPut64(footerRecord, summary.empty() ? 0 : summaryStart);
    McapPut64(footerRecord, offsets.empty() ? 0 : summaryStart + summary.size());
    std::uint32_t summaryCrc = McapCrc32(0, tail.data(), tail.size());
    // Passing the first result back in continues the CRC, as if both buffers were one.
    summaryCrc = McapCrc32(summaryCrc, footerRecord.data(), footerRecord.size());
    McapPut32(footerRecord, summaryCrc);
    tail.insert(tail.end(), footerRecord.begin(), footerRecord.end());
    tail.insert(tail.end(), std::begin(kMcapMagic), std::end(kMcapMagic));
    ok = WriteBytes(tail) && ok;

    // The call stands left of && so that the descriptor is closed even when an earlier step
    // failed.
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    return ok && !Failed();
}
