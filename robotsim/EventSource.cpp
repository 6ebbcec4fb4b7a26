/*
 * Turns a scene sampled in fixed ticks, plus random moods, voices and touches, into a bounded
 * queue of event records, and hands them out as numbered bytes. Advance runs Tick for each step
 * that has come due; the methods Tick calls compare the scene with what was last reported, or draw
 * at random, and put records in the queue through Push. TakeRecords gives records their sequence
 * numbers only as they leave the queue. One random generator serves every draw, so a changed order
 * of draws, or an extra FillPending call, changes all random events after it.
 */
#include "robotsim/EventSource.h"

#include <algorithm>
#include <cmath>

#include "link/Protocol.h"

namespace {

// Ten emotions and Awakening; m_moods in the header has the same 11 entries, and both must change
// together.
constexpr int kMoodCount = 11;
constexpr double kBallReportSeconds = 1.0;  // a ball in view is reported at least this often
// Touches land on these body parts (sub-codes of the body-part table).
constexpr std::uint32_t kTouchedParts[] = {0x41, 0x42, 0x43, 0x21, 0x22, 0xA3, 0xAB};
// Voices come from these directions, clockwise from straight ahead.
constexpr std::uint32_t kDirections[] = {0x0100, 0x0200, 0x0400, 0x0800,
                                         0x1000, 0x2000, 0x4000, 0x8000};

// Moods 0 to 9 have consecutive codes, so mood 9 gives 0x00020A0A. Mood 10 lies outside that run
// and needs its own case.
std::uint32_t MoodCode(int mood) {
    return mood < 10 ? SimEvent::FirstEmotion + static_cast<std::uint32_t>(mood)
                     : SimEvent::Awakening;
}

}  // namespace

// The word joins three separate bit groups, distance in the low bits, direction from 0x100 up and
// elevation from 0x100000 up, with one bit set in each.
std::uint32_t PositionOf(double x, double y, double radius) {
    std::uint32_t direction = 0x0100;  // Forward
    if (x < kSceneWidth / 3.0) {
        direction = 0x8000;  // L Front
    } else if (x >= kSceneWidth * 2 / 3.0) {
        direction = 0x0200;  // R Front
    }
    // Five bands from "High Above" (0x1) down to "Low Below" (0x10).
    const int band = std::clamp(static_cast<int>(y / (kSceneHeight / 5.0)), 0, 4);
    // Band 0 gives 0x00100000, band 2 gives 0x00400000 and band 4 gives 0x01000000. The clamp
    // above keeps a position outside the picture in the outermost band.
    const std::uint32_t elevation = (1U << band) << 20;
    const std::uint32_t distance = radius >= 17 ? 0x4 : radius >= 12 ? 0x2 : 0x1;
    return distance | direction | elevation;
}

std::vector<std::uint8_t> EncodeEventRecord(std::int32_t sequence, const SimEventRecord& record) {
    // The buffer starts as zeros, so the bytes no write below touches, 4 to 9 and 12 to 27, go out
    // as 0.
    std::vector<std::uint8_t> bytes(kSemDataRecordBytes, 0);
    WriteLe32(bytes.data(), static_cast<std::uint32_t>(sequence));
    WriteLe16(bytes.data() + 10, record.status);
    WriteLe32(bytes.data() + 28, record.code);
    WriteLe32(bytes.data() + 32, record.subCode);
    WriteLe16(bytes.data() + 36, record.level);
    WriteLe16(bytes.data() + 38, record.pitch);
    WriteLe32(bytes.data() + 40, record.position);
    return bytes;
}

// Moods are drawn before the two start times; swapping them would give other events for the same
// seed.
EventSource::EventSource(std::uint32_t seed) : m_rng(seed) {
    for (auto& level : m_moods) {
        level = static_cast<std::uint16_t>(Pick(1, 5));
    }
    m_nextVoiceAt = Uniform(3, 8);
    m_nextTouchAt = Uniform(2, 6);
}

void EventSource::SetSequenceGaps(int every, int gapSize) {
    m_gapEvery = std::max(every, 0);
    m_gapSize = std::max(gapSize, 0);
}

// Ticks are counted as integers, so a late call catches up on every missed tick and a repeated or
// earlier time adds nothing. A first call with 0.25 s runs ticks 0, 1 and 2.
void EventSource::Advance(const Scene& scene, double seconds) {
    const auto lastTick = static_cast<std::int64_t>(std::floor(seconds / kTickSeconds));
    for (; m_nextTick <= lastTick; ++m_nextTick) {
        Tick(scene, static_cast<double>(m_nextTick) * kTickSeconds);
    }
}

void EventSource::Tick(const Scene& scene, double seconds) {
    if (m_nextTick == 0) {
        // The robot announces all its moods when it starts.
        for (int mood = 0; mood < kMoodCount; ++mood) {
            Push({0, MoodCode(mood), 0, m_moods[mood], 0, 0});
        }
    }
    const SceneState state = scene.At(seconds);
    SeeBall(state);
    SeeHand(state);
    // Moods, voices and touches each keep their own next time and draw a new one after firing,
    // whereas ball and hand are looked at on every tick.
    if (seconds >= m_nextMoodAt) {
        DriftMood();
        m_nextMoodAt = seconds + Uniform(1.5, 4.0);
    }
    if (seconds >= m_nextVoiceAt) {
        HearVoice(seconds);
        m_nextVoiceAt = seconds + Uniform(6, 12);
    }
    if (seconds >= m_nextTouchAt) {
        FeelTouch();
        m_nextTouchAt = seconds + Uniform(4, 9);
    }
}

void EventSource::SeeBall(const SceneState& state) {
    const BallState& ball = state.ball;
    if (!ball.visible) {
        // A loss is reported once, with the last position at which the ball was seen; later ticks
        // without a ball stay silent.
        if (m_ballSeen) {
            Push({SimEvent::StatusLost, SimEvent::Ball, 0, 0, 0, m_ballPosition});
            m_ballSeen = false;
        }
        return;
    }
    const std::uint32_t position = PositionOf(ball.x, ball.y, ball.radius);
    // A record is due when the ball appears, when its coarse position word changes, or when the
    // last report is old enough. Small movements within one position word therefore cause no extra
    // records.
    if (!m_ballSeen || position != m_ballPosition ||
        state.seconds - m_ballReportedAt >= kBallReportSeconds) {
        Push({0, SimEvent::Ball, 0, 0, 0, position});
        m_ballSeen = true;
        m_ballPosition = position;
        m_ballReportedAt = state.seconds;
    }
}

// Works like SeeBall, but a hand that stays put is not reported again. The fixed radius of 20
// always gives distance 0x4.
void EventSource::SeeHand(const SceneState& state) {
    if (!state.hand.visible) {
        if (m_handSeen) {
            Push({SimEvent::StatusLost, SimEvent::Hand, 0, 0, 0, m_handPosition});
            m_handSeen = false;
        }
        return;
    }
    const std::uint32_t position = PositionOf(state.hand.x, state.hand.y, 20);
    if (!m_handSeen || position != m_handPosition) {
        Push({0, SimEvent::Hand, 0, 0, 0, position});
        m_handSeen = true;
        m_handPosition = position;
    }
}

void EventSource::DriftMood() {
    const int mood = Pick(0, kMoodCount - 1);
    const int step = Pick(0, 1) == 0 ? -1 : 1;
    // A mood at 1 that steps down, or at 5 that steps up, keeps its level and is still reported.
    m_moods[mood] = static_cast<std::uint16_t>(std::clamp(m_moods[mood] + step, 1, 5));
    Push({0, MoodCode(mood), 0, m_moods[mood], 0, 0});
}

void EventSource::HearVoice(double seconds) {
    const int command = Pick(1, kSimVoiceCommandCount);
    const auto mark = static_cast<std::uint32_t>(Pick(1, 4) == 4 ? 2 : 1);  // now and then a scold
    const auto pitch = static_cast<std::uint16_t>(Pick(1, 5));
    const std::uint32_t direction = kDirections[Pick(0, 7)];
    const std::uint32_t position = 0x2 | direction | 0x00400000;  // Mid, Level
    // The sub-code holds the mark in its upper 16 bits and the command in the lower ones: command
    // 7 with mark 2 gives 0x00020007.
    Push({0, SimEvent::Voice, (mark << 16) | static_cast<std::uint32_t>(command), 0, pitch,
          position});
    // This list is separate from the pending queue, so a voice stays in it even if its record is
    // later dropped.
    m_heard.push_back({command, seconds});
}

void EventSource::FeelTouch() {
    const std::uint32_t code = Pick(0, 2) == 0 ? SimEvent::Hit : SimEvent::Pat;
    const std::uint32_t part =
        kTouchedParts[Pick(0, static_cast<int>(std::size(kTouchedParts)) - 1)];
    Push({0, code, part, static_cast<std::uint16_t>(Pick(1, 5)), 0, 0});
}

void EventSource::FillPending(int count, double seconds) {
    while (static_cast<int>(m_pending.size()) < count) {
        // One voice in ten, three mood changes, the rest touches.
        const std::int64_t kind = m_filled++ % 10;
        if (kind == 0) {
            HearVoice(seconds);
        } else if (kind <= 3) {
            DriftMood();
        } else {
            FeelTouch();
        }
    }
}

void EventSource::Push(const SimEventRecord& record) {
    m_pending.push_back(record);
    // The oldest record goes first. It has no sequence number yet, so dropping it leaves no gap in
    // the numbering.
    if (m_pending.size() > kMaxPending) {
        m_pending.pop_front();
    }
}

std::vector<std::uint8_t> EventSource::TakeRecords(int maxRecords) {
    std::vector<std::uint8_t> bytes;
    for (int taken = 0; taken < maxRecords && !m_pending.empty(); ++taken) {
        ++m_handedOut;
        // The gap comes before the record's own number: with every = 3 and gapSize = 5 the records
        // get 1, 2, 8, 9, 10, 16.
        if (m_gapEvery > 0 && m_handedOut % m_gapEvery == 0) {
            m_nextSequence += m_gapSize;
            m_skipped += m_gapSize;
        }
        const auto record = EncodeEventRecord(m_nextSequence++, m_pending.front());
        m_pending.pop_front();
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

std::vector<HeardVoice> EventSource::TakeHeardVoices() {
    std::vector<HeardVoice> heard;
    // The swap empties m_heard and hands over its contents without copying, so no voice is
    // returned twice.
    heard.swap(m_heard);
    return heard;
}

double EventSource::Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(m_rng);
}

// Both ends are included, unlike Uniform, which leaves out its upper end; Pick(0, 7) can thus
// reach all eight directions.
int EventSource::Pick(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(m_rng);
}
