// Guards the link's request operations, and everything that reads their results, against any
// bytes a hostile or broken server may send.
//
// Input: up to kMaxExchanges exchanges, each one selector byte (which operation), a 16-bit
// little-endian segment length and the segment: the raw bytes the server sends for that
// operation. Each exchange runs on a fresh socket pair with a server thread that answers
// every request byte: a zero length word is sent alone (the link may ask again), anything
// else is sent with the rest of the segment, and then the server closes, so a short reply is
// an end of stream at once and no run waits for the link's time-outs.
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioChunks.h"
#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"
#include "frames/JpegDecoder.h"
#include "frames/Yuv10.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "monitor/core/ColorMapPicture.h"
#include "monitor/core/MoodStore.h"
#include "monitor/core/RadarFeed.h"
#include "monitor/core/SemData.h"
#include "monitor/core/SequenceCheck.h"
#include "monitor/core/VoiceLines.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

constexpr int kMaxExchanges = 8;
constexpr char kStickCode[] = "210AW01E";

enum class Operation : std::uint8_t {
    EventRecords,
    VoiceDictionary,
    Sound,
    Yuv,
    ColorMaps,
    Jpeg,
    Version,
    Count
};

struct Segment {
    const std::uint8_t* bytes;
    std::size_t size;
};

// A voice name file made once, so that dictionary and voice-command lines also take the
// path where a name is found. It is unlinked at once and read through its descriptor, so no
// file is left behind however the fuzzer ends.
const std::string& VoiceNameFile() {
    static const std::string path = [] {
        char name[] = "/tmp/korva-link-fuzz-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) {
            return std::string("/nonexistent/korva-link-fuzz.ini");
        }
        ::unlink(name);
        static const char text[] =
            "[VCMD_210AW01E]\nTITLE=Fuzz\n1=Hello\n2=Sit down\n"
            "[VDIC_210AW01E]\n0=zero\n1=hello\n2=sit\n-1=minus one\n";
        const bool written =
            ::write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
        return written ? "/proc/self/fd/" + std::to_string(fd)
                       : std::string("/nonexistent/korva-link-fuzz.ini");
    }();
    return path;
}

bool SendAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;  // the link closed its end (it refused the reply)
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// The server's side of one exchange; ends by closing its socket.
void Serve(int fd, Segment segment, bool rawHello) {
    std::size_t offset = 0;
    std::uint8_t command = 0;
    while (::recv(fd, &command, 1, 0) == 1) {
        const std::size_t left = segment.size - offset;
        const std::uint8_t* next = segment.bytes + offset;
        const bool nothingYet = !rawHello && left >= kLengthWordBytes && ReadLe32(next) == 0;
        if (!nothingYet) {
            (void)SendAll(fd, next, left);
            break;
        }
        if (!SendAll(fd, next, kLengthWordBytes)) {
            break;
        }
        offset += kLengthWordBytes;
    }
    ::close(fd);
}

void CheckEventRecords(RobotLink& link) {
    std::vector<std::uint8_t> records(kSemDataRecordBytes * kSemDataMaxRecords);
    const int count = link.RequestRecords(Command::SemData, records.data(), kSemDataRecordBytes,
                                          kSemDataMaxRecords);
    FUZZ_CHECK(count >= -1 && count <= kSemDataMaxRecords);
    std::int32_t last = -1;
    std::array<std::int32_t, kMoodCount> moods{};
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* record = records.data() + i * kSemDataRecordBytes;
        const std::uint8_t* body = record + 4;
        (void)LostRecordsLine(last, static_cast<std::int32_t>(ReadLe32(record)));
        FUZZ_CHECK(!FormatSemData(body).empty());
        if (StoreMood(moods, body)) {
            FUZZ_CHECK(MoodLines(moods).size() == kEmotionCount);
        }
        (void)VoiceCommandLine(body, VoiceNames::Read(VoiceNameFile(), kStickCode));
        if (const auto update = RadarUpdateFor(body)) {
            FUZZ_CHECK(update->slot >= 0 && update->slot < kRadarSlots);
            FUZZ_CHECK(update->h >= -2 && update->h <= 2 && update->v >= -2 && update->v <= 2 &&
                       update->d >= -2 && update->d <= 2);
        }
    }
}

void CheckVoiceDictionary(RobotLink& link) {
    std::vector<std::uint8_t> record(kVoiceDictBytes);
    const int length =
        link.Request(Command::VoiceDict, record.data(), kVoiceDictBytes, kVoiceDictBytes);
    FUZZ_CHECK(length == -1 || length == 0 || length == kVoiceDictBytes);
    if (length == kVoiceDictBytes) {
        FUZZ_CHECK(
            DictionaryLines(record.data(), VoiceNames::Read(VoiceNameFile(), kStickCode)).size() ==
            static_cast<std::size_t>(kVoiceDictEntries));
    }
}

// The one sound request the player and the recorder share: whatever the reply, it hands on
// at most ten chunks, each a whole chunk inside the reply.
void CheckSound(RobotLink& link, Segment segment) {
    if (segment.size >= kLengthWordBytes) {
        const auto length = static_cast<int>(ReadLe32(segment.bytes));
        const int chunks = AudioChunksInReply(length);
        FUZZ_CHECK(chunks >= 0 && chunks <= kAudioMaxChunks);
        FUZZ_CHECK(chunks == 0 || chunks * kAudioChunkBytes == length);
    }
    // Copied out as the player and the recorder do; the sanitizer checks each copy.
    std::vector<std::uint8_t> taken;
    const int chunks = FetchAudioChunks(link, [&taken](const std::uint8_t* chunk) {
        taken.insert(taken.end(), chunk, chunk + kAudioChunkBytes);
    });
    FUZZ_CHECK(chunks >= 0 && chunks <= kAudioMaxChunks);
    FUZZ_CHECK(taken.size() == static_cast<std::size_t>(chunks) * kAudioChunkBytes);
}

void CheckYuv(RobotLink& link) {
    std::vector<std::uint8_t> record(kYuv10RecordBytes);
    if (link.GetYuv(record.data())) {
        FUZZ_CHECK(ReadLe32(record.data()) == kYuv10Tag);
        FrameBuffer frame{};
        DecodeYuv10(frame, record.data());
    }
}

void CheckColorMaps(RobotLink& link) {
    std::vector<std::uint8_t> map(kColorMapBytes);
    if (!link.GetColorMaps(map.data())) {
        return;
    }
    for (int i = 0; i < kColorMapClearedBytes; ++i) {
        FUZZ_CHECK(map[static_cast<std::size_t>(kColorMapClearedOffset + i)] == 0);
    }
    std::vector<std::uint8_t> picture(kMapPictureBytes);
    for (std::size_t channel = 0; channel < kColorChannels.size(); ++channel) {
        BuildColorMapPicture(map.data(), static_cast<std::uint8_t>(1U << channel),
                             kColorChannels[channel].colour, picture.data());
    }
}

void CheckJpeg(RobotLink& link) {
    std::vector<std::uint8_t> record(kJpegMaxBytes);
    const int length = link.GetJpeg(record.data());
    FUZZ_CHECK(length == -1 || (length >= kJpegMinBytes && length <= kJpegMaxBytes));
    if (length > 0) {
        FrameBuffer frame{};
        (void)DecodeJpeg(record.data(), length, frame);
    }
}

void CheckVersion(RobotLink& link) {
    const int version = link.GetVersion();
    FUZZ_CHECK(version >= -1 && version <= 255 * 100 + 255);
}

void RunExchange(Operation operation, Segment segment) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::perror("socketpair");
        std::abort();
    }
    std::thread server(Serve, ends[1], segment, operation == Operation::Version);
    {
        RobotLink link;
        link.AdoptSocketForTesting(ends[0]);
        switch (operation) {
            case Operation::EventRecords:
                CheckEventRecords(link);
                break;
            case Operation::VoiceDictionary:
                CheckVoiceDictionary(link);
                break;
            case Operation::Sound:
                CheckSound(link, segment);
                break;
            case Operation::Yuv:
                CheckYuv(link);
                break;
            case Operation::ColorMaps:
                CheckColorMaps(link);
                break;
            case Operation::Jpeg:
                CheckJpeg(link);
                break;
            case Operation::Version:
                CheckVersion(link);
                break;
            case Operation::Count:
                break;
        }
    }  // the link closes its end, which ends a server still waiting for a request
    server.join();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (int exchange = 0; exchange < kMaxExchanges && size >= 3; ++exchange) {
        const auto operation =
            static_cast<Operation>(data[0] % static_cast<std::uint8_t>(Operation::Count));
        std::size_t length = ReadLe16(data + 1);
        data += 3;
        size -= 3;
        length = length < size ? length : size;
        RunExchange(operation, Segment{data, length});
        data += length;
        size -= length;
    }
    return 0;
}
