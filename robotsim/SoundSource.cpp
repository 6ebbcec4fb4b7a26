/*
 * Computes the tune from the frame number alone and packs it into numbered chunks. NextChunks
 * keeps the frame and chunk counters, so a call continues where the last one ended, while SampleAt
 * needs no state.
 */
#include "robotsim/SoundSource.h"

#include <array>
#include <cmath>
#include <numbers>

#include "link/Protocol.h"

namespace {

constexpr double kNoteSeconds = 0.32;
constexpr double kAmplitude = 9000;
// A children's tune, as semitones above middle C; -1 is a rest.
constexpr std::array<int, 32> kTune = {0, 0, 7, 7, 9, 9, 7, -1, 5, 5, 4, 4, 2, 2, 0, -1,
                                       7, 7, 5, 5, 4, 4, 2, -1, 7, 7, 5, 5, 4, 4, 2, -1};

double NoteFrequency(int semitone) {
    return 261.63 * std::pow(2.0, semitone / 12.0);
}

}  // namespace

// Frame 16000 is second 1.0; divided by 0.32 that is 3.125, so entry 3 of the tune sounds, 0.04 s
// into the note. The modulo starts the tune again after 32 notes, or 10.24 s.
std::int16_t SoundSource::SampleAt(std::int64_t frame, int channel) {
    const double seconds = static_cast<double>(frame) / kRate;
    const auto noteIndex = static_cast<std::size_t>(seconds / kNoteSeconds) % kTune.size();
    const int semitone = kTune[noteIndex];
    if (semitone < 0) {
        return 0;
    }
    const double inNote = std::fmod(seconds, kNoteSeconds);
    // The first 10 ms rise from zero and the last 20 ms fall back to it, so notes change without a
    // click.
    const double attack = std::min(1.0, inNote / 0.01);
    const double release = std::min(1.0, (kNoteSeconds - inNote) / 0.02);
    const double envelope = attack * release * std::exp(-inNote * 5.0);
    const double phase = 2 * std::numbers::pi * NoteFrequency(semitone) * seconds;
    // The three parts add up to at most 1.65, and 9000 times that is 14850, which fits in 16 bits.
    const double tone = std::sin(phase) + 0.45 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase);
    // The right microphone hears it a little softer, as from the robot's left.
    const double pan = channel == 0 ? 1.0 : 0.8;
    return static_cast<std::int16_t>(std::lround(kAmplitude * envelope * tone * pan));
}

std::vector<std::uint8_t> SoundSource::NextChunks(int chunks) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(chunks) * kAudioChunkBytes);
    for (int chunk = 0; chunk < chunks; ++chunk) {
        std::array<std::uint8_t, kAudioChunkBytes> block{};
        WriteLe32(block.data(), m_chunkNumber++);
        WriteLe32(block.data() + 4, kFramesPerChunk);
        for (int i = 0; i < kFramesPerChunk; ++i) {
            for (int channel = 0; channel < 2; ++channel) {
                const auto sample = static_cast<std::uint16_t>(SampleAt(m_frame, channel));
                // Left and right alternate, 4 bytes a frame. m_frame moves on only after both
                // channels are written.
                WriteLe16(block.data() + kAudioChunkHeaderBytes + i * 4 + channel * 2, sample);
            }
            ++m_frame;
        }
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}
