#pragma once
// Everything the simulated robot perceives and says, as wire payloads: the scene's pictures
// and colour map, its event records, voice dictionary and microphone sound. Used by the
// server thread only; the time is seconds since the simulator started.

#include <cstdint>
#include <vector>

#include "robotsim/EventSource.h"
#include "robotsim/Scene.h"
#include "robotsim/SoundSource.h"
#include "robotsim/VoiceDictionary.h"

class SimWorld {
public:
    explicit SimWorld(std::uint32_t seed);

    [[nodiscard]] std::vector<std::uint8_t> Yuv10Record(double seconds, bool wrongTag);
    [[nodiscard]] std::vector<std::uint8_t> JpegRecord(double seconds);
    [[nodiscard]] std::vector<std::uint8_t> ColorMapRecord(double seconds) const;
    // 0 to 100 records of 44 bytes; the rest stays pending for the next request.
    [[nodiscard]] std::vector<std::uint8_t> EventRecords(double seconds);
    // Exactly `count` records (1 to 100), made up where the scene has fewer pending.
    [[nodiscard]] std::vector<std::uint8_t> BusyEventRecords(double seconds, int count);
    [[nodiscard]] std::vector<std::uint8_t> VoiceDictRecord(double seconds);
    // That many 2056-byte chunks of the continuing sound.
    [[nodiscard]] std::vector<std::uint8_t> AudioChunks(int chunks);

    void SetSequenceGaps(int every, int size) { m_events.SetSequenceGaps(every, size); }
    [[nodiscard]] long long SkippedSequenceNumbers() const {
        return m_events.SkippedSequenceNumbers();
    }

private:
    // Runs the events up to this time and lets the dictionary hear their voices.
    void CatchUp(double seconds);

    Scene m_scene;
    EventSource m_events;
    SoundSource m_sound;
    VoiceDictionary m_dictionary;
    std::uint32_t m_frameCount = 0;
};
