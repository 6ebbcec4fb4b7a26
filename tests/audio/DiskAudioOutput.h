#pragma once
// Points SDL's playback at its disk driver, which plays in real time into a file of this
// test's own, and reads back what was played.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class DiskAudioOutput {
public:
    // tag keeps several files of one test apart.
    explicit DiskAudioOutput(const std::string& tag = "out") {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = info != nullptr
                                     ? std::string(info->test_suite_name()) + "." + info->name()
                                     : std::string("no-test");
        std::string file = "korva-audio-" + std::to_string(getpid()) + "-" + name + "-" + tag;
        for (char& c : file) {
            if (c == '/') {
                c = '_';
            }
        }
        m_path = std::filesystem::temp_directory_path() / (file + ".raw");
        std::filesystem::remove(m_path);
    }
    ~DiskAudioOutput() { std::filesystem::remove(m_path); }
    DiskAudioOutput(const DiskAudioOutput&) = delete;
    DiskAudioOutput& operator=(const DiskAudioOutput&) = delete;

    // Makes the next device opened play into this file.
    void Select() const {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_path.c_str(), 1);
    }

    [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }

    // Everything played, silence included. Complete once the device is closed.
    [[nodiscard]] std::vector<std::uint8_t> Bytes() const {
        std::ifstream in(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The played bytes without any zero byte. Test sound is made without zero bytes, so this is
    // exactly the sound written, whatever silence the device played before, after or between
    // buffers while it had nothing to play.
    [[nodiscard]] std::vector<std::uint8_t> NonSilentBytes() const {
        std::vector<std::uint8_t> sound;
        for (const std::uint8_t byte : Bytes()) {
            if (byte != 0) {
                sound.push_back(byte);
            }
        }
        return sound;
    }

private:
    std::filesystem::path m_path;
};
