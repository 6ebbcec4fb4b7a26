#pragma once
// Lumivor's AVI writer: one video stream through a chosen compressor and, optionally, one
// 16 kHz stereo PCM stream, in a RIFF AVI file with OpenDML indexes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "camtool/FrameCompressor.h"

// Asked once by Create; nullopt (the user cancelled) makes Create fail.
using CompressorChooser = std::function<std::optional<CompressorChoice>()>;

class RiffAviFile;

class AviWriter {
public:
    static constexpr int kAudioBlockBytes = 2048;  // one robot sound chunk of PCM

    AviWriter();
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Asks the chooser first, then creates (or replaces) the file with its headers. A Cancel
    // leaves the disk untouched; a failure after the file was created removes it again.
    // rate: hundredths of a frame a second. An open recording is closed first.
    [[nodiscard]] bool Create(const std::string& path, int rate, int width, int height, bool audio,
                              const CompressorChooser& choose);
    // One display buffer: width * height * 3 bytes, bottom-up rows of blue, green, red.
    [[nodiscard]] bool WriteVideo(const std::uint8_t* displayBuffer);
    // kAudioBlockBytes of 16-bit stereo PCM; false when the recording has no sound.
    [[nodiscard]] bool WriteAudio(const std::uint8_t* pcm);
    // Writes the indexes and final headers; the file then plays up to the last complete frame
    // even after a failed write. Harmless when nothing is open.
    void Close();

    [[nodiscard]] int VideoCount() const { return m_videoCount; }
    [[nodiscard]] int AudioCount() const { return m_audioCount; }
    [[nodiscard]] bool IsOpen() const { return m_file != nullptr; }

private:
    std::unique_ptr<RiffAviFile> m_file;
    std::unique_ptr<FrameCompressor> m_compressor;
    bool m_hasAudio = false;
    int m_videoCount = 0;
    int m_audioCount = 0;
};

// The camera tool's one writer.
AviWriter& TheAviWriter();
