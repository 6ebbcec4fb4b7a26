#pragma once
// The robot's internal event records as the scene unfolds: the ball seen and lost, the hand
// coming and going, moods drifting, voice commands heard and touches. Time runs in fixed
// ticks of 0.1 s, so the same seed and time always give the same records.

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "robotsim/Scene.h"

namespace SimEvent {
inline constexpr std::uint32_t Ball = 0x00020101;
inline constexpr std::uint32_t Hand = 0x00020203;
inline constexpr std::uint32_t Voice = 0x00010301;
inline constexpr std::uint32_t Hit = 0x00010806;
inline constexpr std::uint32_t Pat = 0x00010807;
inline constexpr std::uint32_t FirstEmotion = 0x00020A01;  // JOY; 0x00020A0A is CURIOSITY
inline constexpr std::uint32_t Awakening = 0x00020B01;
inline constexpr std::uint16_t StatusLost = 2;
}  // namespace SimEvent

struct SimEventRecord {
    std::uint16_t status = 0;
    std::uint32_t code = 0;
    std::uint32_t subCode = 0;
    std::uint16_t level = 0;
    std::uint16_t pitch = 0;
    std::uint32_t position = 0;
};

// The robot hears voice commands 1 to this number; each also enters its dictionary as the word
// of the same number.
inline constexpr int kSimVoiceCommandCount = 40;

struct HeardVoice {
    int command;     // 1 to kSimVoiceCommandCount
    double seconds;  // when it was heard
};

// The position word of something seen at picture position (x, y) with that apparent radius:
// direction from the column, elevation from the row, distance from the size.
[[nodiscard]] std::uint32_t PositionOf(double x, double y, double radius);

// 44 bytes in wire layout.
[[nodiscard]] std::vector<std::uint8_t> EncodeEventRecord(std::int32_t sequence,
                                                          const SimEventRecord& record);

class EventSource {
public:
    explicit EventSource(std::uint32_t seed);

    // Every N-th record handed out skips gapSize sequence numbers first; 0 for none.
    void SetSequenceGaps(int every, int gapSize);
    // Generates the events of every tick up to this time.
    void Advance(const Scene& scene, double seconds);
    // A busy robot: adds made-up events (touches, moods, now and then a voice) until at least
    // `count` records are pending.
    void FillPending(int count, double seconds);
    // Up to maxRecords pending records, oldest first, numbered consecutively.
    [[nodiscard]] std::vector<std::uint8_t> TakeRecords(int maxRecords);
    [[nodiscard]] std::size_t Pending() const { return m_pending.size(); }
    // Sequence numbers left out by the gaps so far.
    [[nodiscard]] long long SkippedSequenceNumbers() const { return m_skipped; }
    // The voice commands heard since the last call.
    [[nodiscard]] std::vector<HeardVoice> TakeHeardVoices();

    static constexpr double kTickSeconds = 0.1;
    static constexpr std::size_t kMaxPending = 400;  // older records are dropped beyond this

private:
    void Tick(const Scene& scene, double seconds);
    void SeeBall(const SceneState& state);
    void SeeHand(const SceneState& state);
    void DriftMood();
    void HearVoice(double seconds);
    void FeelTouch();
    void Push(const SimEventRecord& record);
    [[nodiscard]] double Uniform(double low, double high);
    [[nodiscard]] int Pick(int low, int high);

    std::mt19937 m_rng;
    std::int64_t m_nextTick = 0;
    std::deque<SimEventRecord> m_pending;
    std::vector<HeardVoice> m_heard;
    std::int32_t m_nextSequence = 1;
    std::int64_t m_handedOut = 0;
    std::int64_t m_filled = 0;
    int m_gapEvery = 0;
    int m_gapSize = 0;
    long long m_skipped = 0;

    bool m_ballSeen = false;
    std::uint32_t m_ballPosition = 0;
    double m_ballReportedAt = 0;
    bool m_handSeen = false;
    std::uint32_t m_handPosition = 0;
    std::uint16_t m_moods[11] = {};
    double m_nextMoodAt = 2.5;
    double m_nextVoiceAt = 0;
    double m_nextTouchAt = 0;
};
