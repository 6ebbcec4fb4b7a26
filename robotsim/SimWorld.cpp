/*
 * Builds reply payloads from one scene, which is asked for its state at a given time. Requests for
 * events and for the dictionary go through CatchUp, so that both see the events up to that time.
 * Sound follows its own counters instead of the time.
 */
#include "robotsim/SimWorld.h"

#include "link/Protocol.h"
#include "robotsim/JpegEncoder.h"
#include "robotsim/SceneColorMap.h"
#include "robotsim/Yuv10Encoder.h"

namespace {

constexpr int kJpegQuality = 75;
constexpr std::uint32_t kWrongYuvTag = 0x05010011;

}  // namespace

SimWorld::SimWorld(std::uint32_t seed) : m_scene(seed), m_events(seed) {}

// The counter is shared with JpegRecord, so YUV frame numbers skip one for a JPEG made in between.
std::vector<std::uint8_t> SimWorld::Yuv10Record(double seconds, bool wrongTag) {
    return EncodeYuv10(m_scene.Render(seconds), wrongTag ? kWrongYuvTag : kYuv10Tag,
                       ++m_frameCount);
}

std::vector<std::uint8_t> SimWorld::JpegRecord(double seconds) {
    ++m_frameCount;
    const RgbImage picture = m_scene.Render(seconds);
    // A busy picture could outgrow the record; lower the quality until it fits.
    for (int quality = kJpegQuality; quality >= 10; quality -= 15) {
        // The qualities tried are 75, 60, 45, 30 and 15. An empty stream counts as a failed try,
        // and if none fits the caller gets an empty vector.
        auto stream = EncodeJpeg(picture, quality);
        if (!stream.empty() && stream.size() <= static_cast<std::size_t>(kJpegMaxBytes)) {
            return stream;
        }
    }
    return {};
}

std::vector<std::uint8_t> SimWorld::ColorMapRecord(double seconds) const {
    return MakeColorMap(m_scene, m_scene.At(seconds));
}

void SimWorld::CatchUp(double seconds) {
    m_events.Advance(m_scene, seconds);
    for (const HeardVoice& voice : m_events.TakeHeardVoices()) {
        m_dictionary.Heard(voice.command, voice.seconds);
    }
}

std::vector<std::uint8_t> SimWorld::EventRecords(double seconds) {
    CatchUp(seconds);
    return m_events.TakeRecords(kSemDataMaxRecords);
}

std::vector<std::uint8_t> SimWorld::BusyEventRecords(double seconds, int count) {
    // The scene's own events are brought in first, so that FillPending tops them up instead of
    // replacing them.
    m_events.Advance(m_scene, seconds);
    m_events.FillPending(count, seconds);
    CatchUp(seconds);
    return m_events.TakeRecords(count);
}

std::vector<std::uint8_t> SimWorld::VoiceDictRecord(double seconds) {
    CatchUp(seconds);
    return m_dictionary.Record();
}

std::vector<std::uint8_t> SimWorld::AudioChunks(int chunks) {
    return m_sound.NextChunks(chunks);
}
