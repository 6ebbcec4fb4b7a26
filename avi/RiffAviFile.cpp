/*
 * Writes an AVI as a header area at offset 0 followed by chunks appended at m_end. WriteChunk logs
 * each chunk in m_entries; when the open RIFF and its indexes would pass the limit, CloseRiff
 * turns that log into index chunks and OpenNextRiff starts an AVIX RIFF behind them. m_end marks
 * the end of good data: it advances after a write succeeds, and a failed append is cut back to it.
 * The headers are rebuilt from the current counts at intervals, when a RIFF closes and in Finish.
 * A file must be published before Finish, which otherwise discards it.
 */
#include "avi/RiffAviFile.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "base/LittleEndian.h"

namespace {

// The same value in two unrelated places: this one goes into the main header's flags, the next
// into each idx1 entry.
constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAviifKeyFrame = 0x10;
constexpr std::uint8_t kIndexOfIndexes = 0;
constexpr std::uint8_t kIndexOfChunks = 1;
constexpr std::size_t kChunkHeaderBytes = 8;
// Four bytes each for 'LIST', size and type. A RIFF header has the same length, which OpenNextRiff
// relies on.
constexpr std::size_t kListHeaderBytes = 12;
// Index sizes leave out the 8-byte chunk header. The super index header is 2+1+1+4+4+12 bytes, the
// standard one 2+1+1+4+4+8+4; both must match what is appended below.
constexpr std::size_t kSuperIndexHeaderBytes = 24;
constexpr std::size_t kSuperIndexEntryBytes = 16;
constexpr std::size_t kStdIndexHeaderBytes = 24;
constexpr std::size_t kStdIndexEntryBytes = 8;
constexpr std::size_t kIdx1EntryBytes = 16;
constexpr std::uint32_t kDmlhBytes = 248;
// Offsets inside a RIFF and chunk sizes are 32-bit fields.
constexpr std::uint64_t kMaxRiffLimit = std::uint64_t{2} << 30;

void Zeros(std::vector<std::uint8_t>& out, std::size_t count) {
    out.insert(out.end(), count, 0);
}

// Starts 'LIST' <size> <type>; returns where the size goes, for EndList.
std::size_t BeginList(std::vector<std::uint8_t>& out, std::uint32_t type) {
    AppendLe32(out, FourCc("LIST"));
    const std::size_t sizeAt = out.size();
    AppendLe32(out, 0);
    AppendLe32(out, type);
    return sizeAt;
}

// Call when the list's last byte is in place. The size counts what follows the size field: with
// sizeAt 4 and 12 bytes in out, it is 4, the type alone.
void EndList(std::vector<std::uint8_t>& out, std::size_t sizeAt) {
    WriteLe32(&out[sizeAt], static_cast<std::uint32_t>(out.size() - sizeAt - 4));
}

// Writes only the header; the caller must append exactly size bytes, and a pad byte when size is
// odd.
void Chunk(std::vector<std::uint8_t>& out, std::uint32_t id, std::uint32_t size) {
    AppendLe32(out, id);
    AppendLe32(out, size);
}

// Sticks at the largest 32-bit value instead of wrapping round to a small one.
std::uint32_t Clamp32(std::uint64_t value) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// 'ix00', 'ix01', ... for stream 0, 1, ...
std::uint32_t StdIndexId(std::size_t stream) {
    // Two digits give stream 12 the id 'ix12' and would repeat from stream 100 on, hence the limit
    // of 100 streams in CreateUnnamed.
    const auto tens = static_cast<char>('0' + stream / 10 % 10);
    const auto ones = static_cast<char>('0' + stream % 10);
    const char id[5] = {'i', 'x', tens, ones, '\0'};
    return FourCc(id);
}

// All of the vector written at offset, retrying short writes; false on any error.
[[nodiscard]] bool WriteAllAt(int fd, iovec* iov, int count, std::uint64_t offset) {
    while (count > 0) {
        const ssize_t written = pwritev(fd, iov, count, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // No progress and no errno; trying again could loop forever.
        if (written == 0) {
            return false;
        }
        offset += static_cast<std::uint64_t>(written);
        auto left = static_cast<std::size_t>(written);
        // Drops the finished parts and trims the one cut short. With parts of 8, 100 and 1 bytes
        // and 50 written, the first goes and the second resumes at its byte 42 with 58 left. The
        // >= also drops empty parts, such as the data of an empty chunk. The caller's iovec array
        // is changed on the way.
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<std::uint8_t*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

[[nodiscard]] bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t size,
                              std::uint64_t offset) {
    iovec iov{const_cast<std::uint8_t*>(data), size};
    return WriteAllAt(fd, &iov, 1, offset);
}

[[nodiscard]] bool CutBackTo(int fd, std::uint64_t end) {
    while (ftruncate(fd, static_cast<off_t>(end)) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<RiffAviFile> RiffAviFile::Create(const std::string& path, const AviMainHeader& main,
                                                 std::vector<AviStreamHeaders> streams,
                                                 const RiffAviOptions& options) {
    std::unique_ptr<RiffAviFile> file = CreateUnnamed(path, main, std::move(streams), options);
    if (file && !file->Publish()) {
        // Saved because the cleanup makes system calls that can overwrite errno.
        const int error = errno;
        file->Discard();
        errno = error;
        return nullptr;
    }
    return file;
}

std::unique_ptr<RiffAviFile> RiffAviFile::CreateUnnamed(const std::string& path,
                                                        const AviMainHeader& main,
                                                        std::vector<AviStreamHeaders> streams,
                                                        const RiffAviOptions& options) {
    // Checked before any file exists. BuildHeaders takes the first stream without asking, so there
    // must be one.
    if (streams.empty() || streams.size() > 100 || options.superIndexEntries < 1) {
        errno = EINVAL;
        return nullptr;
    }
    // Written beside the target under a name of our own and renamed over it once published:
    // a file being replaced keeps its content until then, and a failure removes only what
    // this call created.
    std::unique_ptr<RiffAviFile> file(new RiffAviFile(-1, main, std::move(streams), options));
    // The object was built with descriptor -1, so if this fails its destructor has nothing to
    // finish.
    file->m_fd = file->m_file.Create(path, true);
    if (file->m_fd < 0) {
        errno = file->m_file.Error();
        return nullptr;
    }
    errno = 0;  // a write that wrote nothing says no more
    if (!file->WriteHeaders()) {
        // WriteAllAt can fail without setting errno, when a write returns 0; EIO then stands for
        // it.
        const int error = errno != 0 ? errno : EIO;
        file->Discard();
        errno = error;
        return nullptr;
    }
    return file;
}

// Can be called again: once published, it only tells whether the file is still open. After Discard
// it fails.
bool RiffAviFile::Publish() {
    if (Published()) {
        return m_fd >= 0;
    }
    if (m_fd < 0) {
        return false;
    }
    if (!m_file.MoveIntoPlace()) {
        errno = m_file.Error();
        return false;
    }
    return true;
}

// Does nothing to a published file, so a recording in its final place is not removed here. Setting
// m_fd to -1 makes later writes, Finish and the destructor leave the file alone.
void RiffAviFile::Discard() {
    if (Published() || m_fd < 0) {
        return;
    }
    close(m_fd);
    m_fd = -1;
    m_file.Abandon();
}

RiffAviFile::RiffAviFile(int fd, const AviMainHeader& main, std::vector<AviStreamHeaders> streams,
                         const RiffAviOptions& options)
    : m_fd(fd), m_main(main), m_options(options), m_lastRefresh(std::chrono::steady_clock::now()) {
    // Keeps offsets and sizes within their 32-bit fields, whatever limit the caller asked for.
    m_options.riffLimitBytes = std::min(m_options.riffLimitBytes, kMaxRiffLimit);
    for (auto& headers : streams) {
        StreamState state;
        state.headers = std::move(headers);
        m_streams.push_back(std::move(state));
        m_streams.back().superIndex.reserve(static_cast<std::size_t>(options.superIndexEntries));
    }
    m_entries.reserve(4096);
    // Run here for its length, which depends on the stream formats and the super index capacity
    // but not on how much is recorded. The movie list header is its last 12 bytes, and the first
    // chunk goes right behind it.
    BuildHeaders();
    m_moviList = m_header.size() - kListHeaderBytes;
    m_end = m_header.size();
}

// An object dropped without Finish still gets its indexes and final headers if it was published;
// otherwise its file is discarded.
RiffAviFile::~RiffAviFile() {
    if (m_fd >= 0) {
        (void)Finish();
    }
}

// Changes only the values in memory; they reach the file with the next header write, at the latest
// in Finish, so call it before that. A bad stream number or a zero scale or rate leaves everything
// as it was.
void RiffAviFile::SetVideoRate(int stream, std::uint32_t scale, std::uint32_t rate,
                               std::uint32_t microSecondsPerFrame) {
    if (stream < 0 || static_cast<std::size_t>(stream) >= m_streams.size() || scale == 0 ||
        rate == 0) {
        return;
    }
    AviStreamHeaders& headers = m_streams[static_cast<std::size_t>(stream)].headers;
    headers.scale = scale;
    headers.rate = rate;
    m_main.microSecondsPerFrame = microSecondsPerFrame;
}

std::uint32_t RiffAviFile::ChunkCount(int stream) const {
    if (stream < 0 || static_cast<std::size_t>(stream) >= m_streams.size()) {
        return 0;
    }
    return m_streams[static_cast<std::size_t>(stream)].chunks;
}

bool RiffAviFile::WriteChunk(int stream, const std::uint8_t* data, std::size_t size) {
    if (m_fd < 0 || stream < 0 || static_cast<std::size_t>(stream) >= m_streams.size() ||
        (data == nullptr && size > 0) || size > std::numeric_limits<std::uint32_t>::max() / 2) {
        return false;
    }
    StreamState& state = m_streams[static_cast<std::size_t>(stream)];
    // Chunks start at even offsets: 5 bytes of data take 8 + 5 + 1 = 14 in the file, while the
    // size field still says 5.
    const std::uint64_t chunkBytes = kChunkHeaderBytes + size + (size & 1);
    // Room is checked before anything is written, so a chunk is never split between two RIFFs.
    if (m_riffOpen && NeedsNextRiff(chunkBytes) && !CloseRiff()) {
        return false;
    }
    // Also reached when an earlier call closed the RIFF but could not open the next; only the
    // opening is then tried again.
    if (!m_riffOpen && !OpenNextRiff()) {
        return false;
    }
    std::uint8_t head[kChunkHeaderBytes];
    WriteLe32(head, state.headers.chunkId);
    WriteLe32(head + 4, static_cast<std::uint32_t>(size));
    std::uint8_t pad = 0;
    iovec iov[3] = {{head, sizeof head}, {const_cast<std::uint8_t*>(data), size}, {&pad, 1}};
    if (!WriteAllAt(m_fd, iov, (size & 1) != 0 ? 3 : 2, m_end)) {
        (void)CutBackTo(m_fd, m_end);  // a part of the chunk may have reached the disk
        return false;
    }
    // Offsets count from the 'movi' type, 8 bytes into the list header, so the first chunk of a
    // RIFF has offset 4.
    m_entries.push_back(IndexEntry{static_cast<std::uint32_t>(m_end - (m_moviList + 8)),
                                   static_cast<std::uint32_t>(size),
                                   static_cast<std::uint8_t>(stream)});
    m_end += chunkBytes;
    ++state.chunks;
    // A stream with a sample size counts samples, so 4000 bytes of 4-byte samples add 1000; with
    // sample size 0 each chunk counts as 1.
    state.ticks += state.headers.sampleSize > 0 ? size / state.headers.sampleSize : 1;
    if (InFirstRiff()) {
        ++state.chunksInFirstRiff;
    }
    if (!RefreshHeadersIfDue()) {
        // Taken back, so that the file holds exactly the chunks reported written; the next
        // header write (Finish) describes them again.
        m_entries.pop_back();
        m_end -= chunkBytes;
        --state.chunks;
        state.ticks -= state.headers.sampleSize > 0 ? size / state.headers.sampleSize : 1;
        if (InFirstRiff()) {
            --state.chunksInFirstRiff;
        }
        (void)CutBackTo(m_fd, m_end);
        return false;
    }
    return true;
}

bool RiffAviFile::Finish() {
    if (m_fd < 0) {
        return false;
    }
    // Without a published name there is nothing to complete, so the file is dropped and the call
    // fails.
    if (!Published()) {
        Discard();
        return false;
    }
    // The order matters: indexes first, since they move m_end, then the cut to that end, then
    // headers describing the result. Each step stands left of "&& ok", so it runs even after an
    // earlier failure and the descriptor is closed in any case.
    bool ok = !m_riffOpen || CloseRiff();
    ok = CutBackTo(m_fd, m_end) && ok;
    ok = WriteHeaders() && ok;
    ok = close(m_fd) == 0 && ok;
    m_fd = -1;
    return ok;
}

// Keeps the open RIFF, its indexes included, within the limit; a RIFF holds at least one chunk.
bool RiffAviFile::NeedsNextRiff(std::uint64_t chunkBytes) const {
    // An empty RIFF takes a chunk of whatever size; moving on to another empty one would gain
    // nothing.
    if (m_entries.empty()) {
        return false;
    }
    const std::uint64_t riffBytes =
        m_end + chunkBytes + IndexBytesWith(m_entries.size() + 1) - m_riffStart;
    return riffBytes > m_options.riffLimitBytes;
}

// An upper bound, as it allows every stream an ix## chunk even if it has no data in this RIFF. Two
// streams and 10 chunks in the first RIFF give 2 * 32 + 80 for the standard indexes and 8 + 160
// for the idx1, 312 bytes in all.
std::uint64_t RiffAviFile::IndexBytesWith(std::size_t chunks) const {
    std::uint64_t bytes = m_streams.size() * (kChunkHeaderBytes + kStdIndexHeaderBytes) +
                          chunks * kStdIndexEntryBytes;
    if (InFirstRiff()) {
        bytes += kChunkHeaderBytes + chunks * kIdx1EntryBytes;
    }
    return bytes;
}

// Ends the open RIFF: its ix## chunks close its movie list and the first RIFF gets its idx1.
// Nothing changes when the indexes cannot be written.
bool RiffAviFile::CloseRiff() {
    // Checked for all streams before anything is written, so a full super index leaves the file
    // and the counts alone.
    for (const StreamState& state : m_streams) {
        if (state.superIndex.size() >= static_cast<std::size_t>(m_options.superIndexEntries)) {
            return false;  // the super index has no room for this RIFF
        }
    }
    std::vector<SuperEntry> added(m_streams.size(), SuperEntry{0, 0, 0});
    BuildRiffIndexes(added);
    std::size_t stdIndexBytes = 0;
    for (const SuperEntry& entry : added) {
        stdIndexBytes += entry.size;
    }
    if (!WriteAllAt(m_fd, m_indexBuffer.data(), m_indexBuffer.size(), m_end)) {
        (void)CutBackTo(m_fd, m_end);
        return false;
    }
    // Recorded only now that the indexes are on disk. Size 0 marks a stream without chunks in this
    // RIFF, which gets no entry.
    for (std::size_t s = 0; s < m_streams.size(); ++s) {
        if (added[s].size > 0) {
            m_streams[s].superIndex.push_back(added[s]);
        }
    }
    // The ix## chunks belong to the movie list, but the idx1 follows it, so in the first RIFF the
    // list ends before the RIFF does.
    const std::uint64_t moviEnd = m_end + stdIndexBytes;
    m_end += m_indexBuffer.size();
    m_entries.clear();
    m_riffOpen = false;
    // A nonzero m_firstRiffEnd makes BuildHeaders use these fixed ends from now on and store the
    // super index as 'indx'.
    if (InFirstRiff()) {
        m_firstMoviEnd = moviEnd;
        m_firstRiffEnd = m_end;
        m_hasIdx1 = true;
        return WriteHeaders();
    }
    std::uint8_t riffSize[4];
    std::uint8_t moviSize[4];
    // Patched here because m_riffOpen is already false, so PatchOpenRiffSizes inside WriteHeaders
    // would skip this RIFF. Both sizes leave out their own 8-byte header.
    WriteLe32(riffSize, static_cast<std::uint32_t>(m_end - m_riffStart - 8));
    WriteLe32(moviSize, static_cast<std::uint32_t>(moviEnd - m_moviList - 8));
    return WriteAllAt(m_fd, riffSize, 4, m_riffStart + 4) &&
           WriteAllAt(m_fd, moviSize, 4, m_moviList + 4) && WriteHeaders();
}

// One ix## chunk for each stream with chunks in the open RIFF, then (first RIFF) the idx1.
void RiffAviFile::BuildRiffIndexes(std::vector<SuperEntry>& added) {
    // Only fills the buffer. The offsets put into added assume it is then written at the present
    // m_end, so m_end must not move in between.
    std::vector<std::uint8_t>& out = m_indexBuffer;
    out.clear();
    const std::uint64_t moviFourcc = m_moviList + 8;
    for (std::size_t s = 0; s < m_streams.size(); ++s) {
        // Counted beforehand because the chunk size and entry count come ahead of the entries.
        const auto count = static_cast<std::size_t>(
            std::count_if(m_entries.begin(), m_entries.end(),
                          [s](const IndexEntry& e) { return e.stream == s; }));
        if (count == 0) {
            continue;
        }
        const StreamState& state = m_streams[s];
        const std::size_t start = out.size();
        const std::size_t bytes = kStdIndexHeaderBytes + count * kStdIndexEntryBytes;
        Chunk(out, StdIndexId(s), static_cast<std::uint32_t>(bytes));
        AppendLe16(out, 2);  // longs an entry
        out.push_back(0);
        out.push_back(kIndexOfChunks);
        AppendLe32(out, static_cast<std::uint32_t>(count));
        AppendLe32(out, state.headers.chunkId);
        AppendLe64(out, moviFourcc);  // base of the entries' offsets
        AppendLe32(out, 0);
        std::uint64_t ticks = 0;
        for (const IndexEntry& entry : m_entries) {
            if (entry.stream == s) {
                // These entries point at the data, 8 bytes past the chunk header that the idx1
                // points at: the first chunk is 12 here and 4 there.
                AppendLe32(out,
                           entry.offset + static_cast<std::uint32_t>(kChunkHeaderBytes));  // data
                AppendLe32(out, entry.size);  // bit 31 clear: a key frame
                ticks += state.headers.sampleSize > 0 ? entry.size / state.headers.sampleSize : 1;
            }
        }
        // Offset and size take in the ix## chunk's own header: 3 entries make 8 + 24 + 24 = 56
        // bytes.
        added[s] = SuperEntry{m_end + start, static_cast<std::uint32_t>(out.size() - start),
                              Clamp32(ticks)};
    }
    if (InFirstRiff()) {
        Chunk(out, FourCc("idx1"), static_cast<std::uint32_t>(m_entries.size() * kIdx1EntryBytes));
        // One table for all streams, in the order the chunks were written.
        for (const IndexEntry& entry : m_entries) {
            AppendLe32(out, m_streams[entry.stream].headers.chunkId);
            AppendLe32(out, kAviifKeyFrame);
            AppendLe32(out, entry.offset);
            AppendLe32(out, entry.size);
        }
    }
}

bool RiffAviFile::OpenNextRiff() {
    std::vector<std::uint8_t> head;
    // An empty RIFF has size 16: 'AVIX' and the 12-byte list header. PatchOpenRiffSizes and
    // CloseRiff raise it later.
    Chunk(head, FourCc("RIFF"), 4 + static_cast<std::uint32_t>(kListHeaderBytes));
    AppendLe32(head, FourCc("AVIX"));
    Chunk(head, FourCc("LIST"), 4);
    AppendLe32(head, FourCc("movi"));
    if (!WriteAllAt(m_fd, head.data(), head.size(), m_end)) {
        (void)CutBackTo(m_fd, m_end);
        return false;
    }
    // Moved only after the write succeeded, so that a failed opening can be tried again at the
    // same m_end.
    m_riffStart = m_end;
    m_moviList = m_end + kListHeaderBytes;
    m_end += head.size();
    ++m_riffCount;
    m_riffOpen = true;
    return true;
}

// The open AVIX RIFF's sizes as if it ended after its last complete chunk.
bool RiffAviFile::PatchOpenRiffSizes() {
    if (InFirstRiff() || !m_riffOpen) {
        return true;  // the first RIFF's sizes are in the header area
    }
    std::uint8_t riffSize[4];
    std::uint8_t moviSize[4];
    WriteLe32(riffSize, static_cast<std::uint32_t>(m_end - m_riffStart - 8));
    WriteLe32(moviSize, static_cast<std::uint32_t>(m_end - m_moviList - 8));
    return WriteAllAt(m_fd, riffSize, 4, m_riffStart + 4) &&
           WriteAllAt(m_fd, moviSize, 4, m_moviList + 4);
}

// The area has the same length each time, so rewriting it from offset 0 ends just where the first
// chunk begins.
bool RiffAviFile::WriteHeaders() {
    BuildHeaders();
    return WriteAllAt(m_fd, m_header.data(), m_header.size(), 0) && PatchOpenRiffSizes();
}

// The time is noted only after a successful write, so after a failure the next chunk tries again.
bool RiffAviFile::RefreshHeadersIfDue() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastRefresh < m_options.headerRefresh) {
        return true;
    }
    if (!WriteHeaders()) {
        return false;
    }
    m_lastRefresh = now;
    return true;
}

// The header area as it stands now; rebuilt in place, so it allocates only the first time.
void RiffAviFile::BuildHeaders() {
    std::vector<std::uint8_t>& out = m_header;
    out.clear();
    // While the first RIFF is open its sizes follow m_end, so a recording cut off midway still
    // covers the chunks up to the last refresh.
    const bool firstOpen = m_firstRiffEnd == 0;
    const std::uint64_t riffEnd = firstOpen ? m_end : m_firstRiffEnd;
    Chunk(out, FourCc("RIFF"), static_cast<std::uint32_t>(riffEnd > 8 ? riffEnd - 8 : 0));
    AppendLe32(out, FourCc("AVI "));

    const std::size_t hdrl = BeginList(out, FourCc("hdrl"));
    Chunk(out, FourCc("avih"), 56);
    AppendLe32(out, m_main.microSecondsPerFrame);
    AppendLe32(out, m_main.maxBytesPerSecond);
    AppendLe32(out, 0);  // padding granularity
    AppendLe32(out, m_hasIdx1 ? kAvifHasIndex : 0);
    // Counts the first RIFF only; the total over all RIFFs goes into dmlh below.
    AppendLe32(out, m_streams.front().chunksInFirstRiff);
    AppendLe32(out, 0);  // initial frames
    AppendLe32(out, static_cast<std::uint32_t>(m_streams.size()));
    AppendLe32(out, m_main.suggestedBufferBytes);
    AppendLe32(out, m_main.width);
    AppendLe32(out, m_main.height);
    Zeros(out, 16);

    for (StreamState& state : m_streams) {
        const AviStreamHeaders& headers = state.headers;
        const std::size_t strl = BeginList(out, FourCc("strl"));
        Chunk(out, FourCc("strh"), 56);
        AppendLe32(out, headers.type);
        AppendLe32(out, headers.handler);
        AppendLe32(out, 0);  // flags
        AppendLe32(out, 0);  // priority, language
        AppendLe32(out, 0);  // initial frames
        AppendLe32(out, headers.scale);
        AppendLe32(out, headers.rate);
        AppendLe32(out, 0);  // start
        AppendLe32(out, Clamp32(state.ticks));
        AppendLe32(out, headers.suggestedBufferBytes);
        AppendLe32(out, 0);  // quality
        AppendLe32(out, headers.sampleSize);
        AppendLe16(out, 0);
        AppendLe16(out, 0);
        AppendLe16(out, static_cast<std::uint16_t>(headers.frameRight));
        AppendLe16(out, static_cast<std::uint16_t>(headers.frameBottom));

        Chunk(out, FourCc("strf"), static_cast<std::uint32_t>(headers.format.size()));
        out.insert(out.end(), headers.format.begin(), headers.format.end());
        // The pad byte is not part of the size given in the strf header.
        if (headers.format.size() % 2 != 0) {
            out.push_back(0);
        }

        // Until a RIFF has been indexed the super index is stored as JUNK: players take an
        // 'indx' as the complete index and would then show nothing of an unfinished recording.
        const auto capacity = static_cast<std::size_t>(m_options.superIndexEntries);
        const bool indexed = m_firstRiffEnd != 0;
        Chunk(
            out, indexed ? FourCc("indx") : FourCc("JUNK"),
            static_cast<std::uint32_t>(kSuperIndexHeaderBytes + capacity * kSuperIndexEntryBytes));
        AppendLe16(out, 4);  // longs an entry
        out.push_back(0);
        out.push_back(kIndexOfIndexes);
        AppendLe32(out, static_cast<std::uint32_t>(state.superIndex.size()));
        AppendLe32(out, headers.chunkId);
        Zeros(out, 12);
        for (const SuperEntry& entry : state.superIndex) {
            AppendLe64(out, entry.offset);
            AppendLe32(out, entry.size);
            AppendLe32(out, entry.duration);
        }
        // Unused entries are filled with zeros so that the header length never changes: with
        // capacity 4 and one entry, 48 bytes follow. CloseRiff keeps the entry count within the
        // capacity, so the subtraction cannot wrap.
        Zeros(out, (capacity - state.superIndex.size()) * kSuperIndexEntryBytes);
        EndList(out, strl);
    }

    const std::size_t odml = BeginList(out, FourCc("odml"));
    Chunk(out, FourCc("dmlh"), kDmlhBytes);
    AppendLe32(out, m_streams.front().chunks);
    Zeros(out, kDmlhBytes - 4);
    EndList(out, odml);
    EndList(out, hdrl);

    const std::uint64_t moviEnd = firstOpen ? m_end : m_firstMoviEnd;
    const std::uint64_t moviList = out.size();
    // The constructor calls this before it has set m_end from the result. The max then keeps the
    // subtraction from wrapping and gives an empty list its size of 4.
    Chunk(
        out, FourCc("LIST"),
        static_cast<std::uint32_t>(std::max(moviEnd, moviList + kListHeaderBytes) - moviList - 8));
    AppendLe32(out, FourCc("movi"));
}
