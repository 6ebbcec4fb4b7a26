// Writes a small MCAP file of known content and the expectation an independent reader checks
// it against (channels, and every message's topic, time and bytes in base64). With --full-at,
// a session recorded until its file may grow no more: the write that fails ends it.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "link/Protocol.h"
#include "record/JsonText.h"
#include "record/McapWriter.h"
#include "record/SessionRecorder.h"
#include "tests/support/FileSizeLimit.h"

namespace {

// A session with one message on every channel the recorder has.
int WriteSession(const char* path) {
    SessionRecorder recorder;
    // The int returned here becomes the program's exit status, so a session that can't be opened
    // ends with 1.
    if (!recorder.Open(path, "127.0.0.1")) {
        return 1;
    }
    const std::uint64_t t0 = 1'700'000'000'000'000'000ull;
    // A reply as it comes off the link: a little-endian length of 4, then a four-byte body holding
    // only the JPEG start and end markers. The reply channel gets all eight bytes, while the
    // picture call starts at jpeg + 4 to leave the length out.
    const std::uint8_t jpeg[] = {4, 0, 0, 0, 0xFF, 0xD8, 0xFF, 0xD9};
    recorder.RecordReply(Command::Jpeg, jpeg, sizeof(jpeg), t0);
    recorder.RecordJpegPicture(jpeg + 4, 4, t0);
    FrameBuffer frame{};
    frame[0] = 200;
    recorder.RecordPicture(frame, t0 + 1);
    ColorDetectMap map{};
    map[5] = 0xFF;
    recorder.RecordColorMaps(map, t0 + 2);
    recorder.RecordLogLine("Connected to '127.0.0.1'", LogLevel::Info, {}, t0 + 3);
    // The quotes, the tab and the byte 0xFF, which isn't valid UTF-8, put the text escaping to
    // work in a real file. The field list matters too: a line without fields adds no event record,
    // so this call fills that channel.
    recorder.RecordLogLine("\"quoted\"\tand \xFF", LogLevel::Warning, {{"sequence", 1}}, t0 + 4);
    recorder.RecordMoods({"Happy\t50"}, t0 + 5);
    recorder.RecordVoiceCommand("sit", t0 + 6);
    recorder.RecordDictionary({"sit", "stand"}, t0 + 7);
    const std::uint8_t pcm[8] = {};
    recorder.RecordSound(pcm, sizeof(pcm), t0 + 8);
    return recorder.Close() ? 0 : 1;
}

// A session of changing pictures and sound, 10 ticks a second, until no file may pass
// limitBytes. 0 when a write failed and the recorder said so at its close.
int WriteUntilFull(const char* path, std::uint64_t limitBytes) {
    // Declared before the recorder and so destroyed after it, which keeps the limit object alive
    // for the recorder's whole life.
    const FileSizeLimit limit(limitBytes);
    SessionRecorder recorder;
    if (!limit.Applied() || !recorder.Open(path, "127.0.0.1")) {
        return 1;
    }
    const std::uint64_t t0 = 1'700'000'000'000'000'000ull;
    FrameBuffer frame{};
    std::vector<std::uint8_t> pcm(2048);
    // Ends at the first failed write. The tick bound stops a limit too large to be reached from
    // looping without end; 100,000 ticks stand for 10,000 s of session.
    for (std::uint64_t tick = 0; tick < 100'000 && !recorder.Failed(); ++tick) {
        const std::uint64_t time = t0 + tick * 100'000'000;
        for (std::size_t i = 0; i < frame.size(); i += 7) {
            // The cast keeps the low eight bits, so the pattern shifts with the tick: byte 7 is
            // 234 at tick 1 and 251 at tick 2, then wraps to 12 at tick 3.
            frame[i] = static_cast<std::uint8_t>(i * 31 + tick * 17);
        }
        recorder.RecordPicture(frame, time);
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            pcm[i] = static_cast<std::uint8_t>(i * tick);
        }
        recorder.RecordSound(pcm.data(), pcm.size(), time);
        recorder.RecordLogLine("tick " + std::to_string(tick), LogLevel::Info, {}, time);
    }
    // Checked before Close, so the failure has to show from the writes themselves and carry a
    // reason.
    if (!recorder.Failed() || recorder.FailureReason().empty()) {
        std::fprintf(stderr, "no write failed\n");
        return 1;
    }
    if (recorder.Close()) {
        std::fprintf(stderr, "a failed recording closed as a good one\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Tested before the plain form, which also has three arguments: otherwise "--session" would be
    // taken for a file name.
    if (argc == 3 && std::string(argv[1]) == "--session") {
        return WriteSession(argv[2]);
    }
    if (argc == 4 && std::string(argv[1]) == "--full-at") {
        return WriteUntilFull(argv[3], std::stoull(argv[2]));
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s FILE.mcap EXPECTED.json | --session FILE.mcap | "
                     "--full-at BYTES FILE.mcap\n",
                     argv[0]);
        return 2;
    }
    McapWriter writer;
    McapWriter::Options options;
    options.chunkBytes = 4096;  // several chunks
    if (!writer.Open(argv[1], "", "korva-test", options)) {
        return 1;
    }
    const char* logSchema = R"({"type":"object","properties":{"message":{"type":"string"}}})";
    const std::uint16_t schema = writer.AddSchema("example.Line", "jsonschema", logSchema);
    struct Topic {
        const char* topic;
        const char* encoding;
        std::uint16_t schema;
        std::uint16_t id;
    };
    // Schema 0 stands for no schema. The ids are placeholders until AddChannel returns the real
    // ones in the loop below.
    std::vector<Topic> topics = {{"/reply/raw", "application/octet-stream", 0, 0},
                                 {"/lines", "json", schema, 0}};
    for (Topic& t : topics) {
        t.id = writer.AddChannel(t.schema, t.topic, t.encoding, {{"origin", "sample"}});
    }
    std::string messages;
    for (int i = 0; i < 300; ++i) {
        // The comparison serves as the index: true picks "/lines" for i = 0, 3, 6 and so on, 100
        // messages in all, and false picks the raw topic for the other 200.
        const Topic& t = topics[static_cast<std::size_t>(i % 3 == 0)];
        std::vector<std::uint8_t> data;
        if (t.schema != 0) {
            const std::string text = R"({"message":"line )" + std::to_string(i) + "\"}";
            data.assign(text.begin(), text.end());
        } else {
            // Sizes run from 13 bytes at i = 1 up to at most 699, then wrap: i = 55 gives 715 %
            // 700 = 15. Only i = 0 would give an empty payload, and that one goes to "/lines".
            data.assign(static_cast<std::size_t>(i * 13 % 700), static_cast<std::uint8_t>(i));
        }
        const std::uint64_t time =
            1'700'000'000'000'000'000ull + static_cast<std::uint64_t>(i) * 1'000'000;
        if (!writer.Write(t.id, time, data.data(), data.size())) {
            return 1;
        }
        // Added only once the write has succeeded. The time is quoted because it is beyond 2^53,
        // where many JSON readers would round a plain number.
        messages += std::string(messages.empty() ? "" : ",") + R"({"topic":")" + t.topic +
                    R"(","logTime":")" + std::to_string(time) + R"(","data":")" +
                    Base64(data.data(), data.size()) + "\"}";
    }
    // The expectation is written only for a file that closed well.
    if (!writer.Close()) {
        return 1;
    }
    std::ofstream expected(argv[2]);
    // This channel list is typed by hand, so a change to a topic, encoding or schema name above
    // must be made here as well.
    expected
        << R"({"channels":[)"
        << R"({"topic":"/reply/raw","messageEncoding":"application/octet-stream","schemaName":"","schemaEncoding":""},)"
        << R"({"topic":"/lines","messageEncoding":"json","schemaName":"example.Line","schemaEncoding":"jsonschema"}],)"
        << R"("messages":[)" << messages << "]}\n";
    return expected.good() ? 0 : 1;
}
