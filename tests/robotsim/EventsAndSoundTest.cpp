// Guards what the simulated robot reports: event records that follow the scene with
// consecutive (or deliberately gapped) sequence numbers, the voice dictionary, and sound
// that is a tune rather than silence or noise, paced in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/EventSource.h"
#include "robotsim/Scene.h"
#include "robotsim/SoundSource.h"
#include "robotsim/VoiceDictionary.h"
#include "tests/support/TestSupport.h"

namespace {

// Checks the simulator's event, voice and sound sources, mostly by calling them directly with the
// time passed in as a number, and in some tests over a real link where the clock decides. For
// events, Advance brings the source up to a scene time, TakeRecords hands out the pending records
// as bytes, and Split decodes them into this struct for the checks. Tests that follow a longer
// stretch of time empty the source after every step. For sound, the left samples are taken out of
// the chunks and PowerAt measures how strong a single frequency is in them.
struct Record {
    std::int32_t sequence;
    std::uint16_t status;
    std::uint32_t code, subCode;
    std::uint16_t level, pitch;
    std::uint32_t position;
};

// Steps through the bytes one record size at a time and reads the little-endian fields the tests
// need, skipping the others. The braces fill Record by position, so their order must follow its
// members. An incomplete record at the end is ignored, and empty input gives an empty list.
std::vector<Record> Split(const std::vector<std::uint8_t>& bytes) {
    std::vector<Record> records;
    for (std::size_t at = 0; at + kSemDataRecordBytes <= bytes.size(); at += kSemDataRecordBytes) {
        const std::uint8_t* r = bytes.data() + at;
        records.push_back({static_cast<std::int32_t>(ReadLe32(r)), ReadLe16(r + 10),
                           ReadLe32(r + 28), ReadLe32(r + 32), ReadLe16(r + 36), ReadLe16(r + 38),
                           ReadLe32(r + 40)});
    }
    return records;
}

// Every record of the first `seconds` of a scene.
std::vector<Record> RecordsUntil(double seconds, std::uint32_t seed = 1) {
    // The scene and the events get the same seed.
    const Scene scene(seed);
    EventSource events(seed);
    std::vector<Record> all;
    // Both ends are included, so 60 seconds make 61 steps.
    for (double t = 0; t <= seconds; t += 1.0) {
        events.Advance(scene, t);
        for (;;) {
            // One call returns at most kSemDataMaxRecords and the source keeps a limited number
            // waiting, so it is emptied before time moves on. An empty result is the sign that
            // nothing is left.
            const auto taken = Split(events.TakeRecords(kSemDataMaxRecords));
            if (taken.empty()) {
                break;
            }
            all.insert(all.end(), taken.begin(), taken.end());
        }
    }
    return all;
}

// Power of one frequency in the samples (Goertzel), per sample.
double PowerAt(const std::vector<double>& samples, double frequency) {
    // The angle the wave advances from one sample to the next.
    const double w = 2 * std::numbers::pi * frequency / SoundSource::kRate;
    double s1 = 0, s2 = 0;
    for (const double x : samples) {
        // A resonator tuned to w: each state depends on the two before it, so a wave of that
        // frequency builds up while others largely cancel out.
        const double s0 = x + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared strength follows from the last two states alone. Dividing by the count needs at
    // least one sample.
    return (s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / static_cast<double>(samples.size());
}

}  // namespace

TEST(SimEvents, StartWithEveryMoodAndKeepLevelsInRange) {
    const auto records = RecordsUntil(60);
    // Asserted, not just expected, because the loop below reads the first 11 records by index.
    ASSERT_GE(records.size(), 11U);
    std::set<std::uint32_t> announced;
    for (std::size_t i = 0; i < 11; ++i) {
        announced.insert(records[i].code);
    }
    // A set drops duplicates, so 11 entries mean that no code came twice among the first 11
    // records.
    EXPECT_EQ(announced.size(), 11U);
    EXPECT_TRUE(announced.count(0x00020A01) && announced.count(0x00020A0A) &&
                announced.count(0x00020B01));
    int drifts = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        // Ten codes from 0x00020A01 to 0x00020A0A and one apart from them, 11 moods in all.
        const bool mood = (r.code >= 0x00020A01 && r.code <= 0x00020A0A) || r.code == 0x00020B01;
        if (mood) {
            EXPECT_GE(r.level, 1);
            EXPECT_LE(r.level, 5);
            // The first 11 records are the opening announcements; only later ones count as a
            // change of mood.
            drifts += i >= 11 ? 1 : 0;
        }
    }
    EXPECT_GT(drifts, 5);  // moods change over a minute
}

TEST(SimEvents, BallPositionFollowsTheBallAndItsLossIsReported) {
    const Scene scene(1);
    EventSource events(1);
    bool sawLost = false;
    int ballRecords = 0;
    for (double t = 0; t <= 40; t += 0.5) {
        events.Advance(scene, t);
        const SceneState state = scene.At(t);
        for (const Record& r : Split(events.TakeRecords(kSemDataMaxRecords))) {
            if (r.code != SimEvent::Ball) {
                continue;
            }
            // A loss still carries a position, which must not be zero. It is left out of the
            // direction checks, since the ball is no longer where the record says.
            if (r.status == SimEvent::StatusLost) {
                sawLost = true;
                EXPECT_NE(r.position, 0U);
                continue;
            }
            ++ballRecords;
            // The position word packs three values: distance in the lowest four bits, direction in
            // bits 8 to 15 and elevation from bit 20 up. For example, 0x00108001 is distance 1,
            // direction 0x8000 and elevation 1.
            const std::uint32_t direction = r.position & 0xFF00;
            const std::uint32_t elevation = (r.position >> 20) & 0xFF;
            const std::uint32_t distance = r.position & 0xF;
            // Left, ahead and right, in this order.
            EXPECT_TRUE(direction == 0x8000 || direction == 0x0100 || direction == 0x0200);
            EXPECT_TRUE(elevation == 1 || elevation == 2 || elevation == 4 || elevation == 8 ||
                        elevation == 16);
            EXPECT_TRUE(distance == 1 || distance == 2 || distance == 4);
            // The latest record of this half second matches where the ball is now, within
            // the tick it was made.
            if (state.ball.visible && state.ball.x < 40) {
                // Only the opposite side is ruled out. The ball may have moved since the record
                // was made, so "ahead" is still accepted.
                EXPECT_NE(direction, 0x0200U) << "ball on the left reported right at " << t;
            }
            if (state.ball.visible && state.ball.x > 136) {
                EXPECT_NE(direction, 0x8000U) << "ball on the right reported left at " << t;
            }
        }
    }
    EXPECT_GT(ballRecords, 10);
    EXPECT_TRUE(sawLost);
}

TEST(SimEvents, PositionWordsTable) {
    struct Case {
        double x, y, radius;
        std::uint32_t expected;
    };
    // The direction follows x, the elevation y and the distance the radius, where a larger ball is
    // nearer: radius 8, 13 and 20 give 1, 2 and 4 in the last digit. In the third row the top part
    // 0x010 is elevation 16, the lowest step.
    const Case cases[] = {
        {10, 5, 8, 0x00108001},      // left, high above, far
        {88, 70, 13, 0x00400102},    // ahead, level, mid
        {170, 140, 20, 0x01000204},  // right, low below, near
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PositionOf(c.x, c.y, c.radius), c.expected) << c.x << "," << c.y;
    }
}

TEST(SimEvents, VoicesTouchesAndHandsComeNowAndThen) {
    const auto records = RecordsUntil(60);
    int voices = 0, touches = 0, hands = 0, handsLost = 0;
    const std::set<std::uint32_t> bodyParts = {0x41, 0x42, 0x43, 0x21, 0x22, 0xA3, 0xAB};
    for (const Record& r : records) {
        if (r.code == SimEvent::Voice) {
            ++voices;
            // The sub-code holds two numbers: 0x00020005 would be mark 2 with command 5.
            const std::uint32_t mark = r.subCode >> 16;
            const std::uint32_t command = r.subCode & 0xFFFF;
            EXPECT_TRUE(mark == 1 || mark == 2);
            EXPECT_GE(command, 1U);
            EXPECT_LE(command, 40U);
            EXPECT_GE(r.pitch, 1);
            EXPECT_LE(r.pitch, 5);
        } else if (r.code == SimEvent::Pat || r.code == SimEvent::Hit) {
            ++touches;
            EXPECT_TRUE(bodyParts.count(r.subCode)) << std::hex << r.subCode;
        } else if (r.code == SimEvent::Hand) {
            (r.status == SimEvent::StatusLost ? handsLost : hands) += 1;
        }
    }
    EXPECT_GE(voices, 3);
    EXPECT_GE(touches, 3);
    EXPECT_GE(hands, 3);
    EXPECT_GE(handsLost, 3);
}

TEST(SimEvents, SequenceNumbersAreConsecutiveOrGappedAsAsked) {
    struct Case {
        int every, size;
    };
    // No gaps, a gap before every third record, and a gap before every record.
    for (const Case c : {Case{0, 0}, Case{3, 5}, Case{1, 2}}) {
        const Scene scene(1);
        EventSource events(1);
        events.SetSequenceGaps(c.every, c.size);
        events.Advance(scene, 30);
        const auto records = Split(events.TakeRecords(kSemDataMaxRecords));
        ASSERT_GT(records.size(), 20U);
        for (std::size_t i = 1; i < records.size(); ++i) {
            // Records are counted from 1, hence i + 1. With a gap of 5 at every third, the steps
            // into records 3 and 6 are 6 and the others 1. The test for c.every > 0 comes first
            // because a remainder by zero is undefined.
            const bool gapHere = c.every > 0 && (i + 1) % static_cast<std::size_t>(c.every) == 0;
            EXPECT_EQ(records[i].sequence - records[i - 1].sequence, 1 + (gapHere ? c.size : 0))
                << "record " << i << " with a gap every " << c.every;
        }
    }
}

TEST(SimEvents, AtMostOneHundredRecordsAReplyAndNoneWhenNothingIsPending) {
    const Scene scene(1);
    EventSource events(1);
    // Ten minutes in one step leave far more than one reply can carry, so both the reply size and
    // the limit on waiting records are put to the test.
    events.Advance(scene, 600);
    const auto first = events.TakeRecords(kSemDataMaxRecords);
    EXPECT_EQ(first.size(), static_cast<std::size_t>(kSemDataRecordBytes * kSemDataMaxRecords));
    EXPECT_GT(events.Pending(), 0U);
    EXPECT_LE(events.Pending(), EventSource::kMaxPending);
    while (!events.TakeRecords(kSemDataMaxRecords).empty()) {
    }
    // Nothing pending: the reply is empty, which the server frames as length 0.
    EXPECT_TRUE(events.TakeRecords(kSemDataMaxRecords).empty());
}

TEST(SimEvents, SequenceContinuesAcrossClients) {
    SimOptions options;
    options.sequenceGapEvery = 4;
    options.sequenceGapSize = 10;
    RunningSim running = StartSimOnEphemeralPort(options);
    ASSERT_TRUE(running.Started());
    std::vector<std::uint8_t> buffer(kSemDataRecordBytes * kSemDataMaxRecords);
    std::vector<std::int32_t> sequences;
    for (int client = 0; client < 2; ++client) {
        RobotLink link;
        ASSERT_TRUE(link.Connect(running.address.data(), running.port));
        const int count = link.RequestRecords(Command::SemData, buffer.data(), kSemDataRecordBytes,
                                              kSemDataMaxRecords);
        // The first client gets at least the 11 opening moods. The second may find nothing new,
        // but a negative count, a failed request, is refused.
        ASSERT_GE(count, client == 0 ? 11 : 0);
        // Only the first count records, 44 bytes each, belong to this reply; the buffer is shared
        // by both clients and may hold older bytes after them.
        for (const Record& r : Split({buffer.begin(), buffer.begin() + count * 44})) {
            sequences.push_back(r.sequence);
        }
        // Lets the scene move on, so that the second client has something new to fetch.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    ASSERT_GT(sequences.size(), 11U);
    for (std::size_t i = 1; i < sequences.size(); ++i) {
        // A gap of 10 makes the step 11 at every fourth record. Both clients' numbers are in one
        // list, so the step from one client to the next has to fit the same count.
        const int step = (i + 1) % 4 == 0 ? 11 : 1;
        EXPECT_EQ(sequences[i] - sequences[i - 1], step) << "record " << i;
    }
}

TEST(SimVoiceDictionary, LastHeardWordMovesToTheFront) {
    VoiceDictionary dictionary;
    // A copy, since auto drops any reference: the old order must stay available after Heard
    // changes the list.
    const auto before = dictionary.Entries();
    dictionary.Heard(8, 12.5);  // already in the list, third
    EXPECT_EQ(dictionary.Entries()[0].wordId, 8);
    EXPECT_EQ(dictionary.Entries()[1].wordId, before[0].wordId);
    EXPECT_EQ(dictionary.Entries()[2].wordId, before[1].wordId);
    // Only the entries ahead of the word's old place move down; the fourth stays where it was.
    EXPECT_EQ(dictionary.Entries()[3].wordId, before[3].wordId);
    dictionary.Heard(33, 20.0);  // new: the oldest falls out
    EXPECT_EQ(dictionary.Entries()[0].wordId, 33);
    // The list holds ten entries, so the former ninth becomes the last and the former tenth is
    // gone.
    EXPECT_EQ(dictionary.Entries()[9].wordId, before[8].wordId);
    // 20.0 s less 12.5 s is 7.5 s, or 750 ticks.
    EXPECT_EQ(dictionary.Entries()[0].time - dictionary.Entries()[1].time, 750);  // 10 ms ticks

    const auto record = dictionary.Record();
    ASSERT_EQ(record.size(), static_cast<std::size_t>(kVoiceDictBytes));
    EXPECT_EQ(ReadLe32(record.data()), 33U);
    // An entry takes eight bytes, the word and then its time, so offset 12 is the time of the
    // second entry.
    EXPECT_EQ(static_cast<std::int32_t>(ReadLe32(record.data() + 12)),
              dictionary.Entries()[1].time);
}

TEST(SimVoiceDictionary, ChangesOverTheLinkOnceAVoiceIsHeard) {
    RunningSim running = StartSimOnEphemeralPort();
    ASSERT_TRUE(running.Started());
    RobotLink link;
    ASSERT_TRUE(link.Connect(running.address.data(), running.port));
    std::vector<std::uint8_t> first(80), later(80);
    ASSERT_EQ(link.Request(Command::VoiceDict, first.data(), 80, 80), 80);
    // Before a voice is heard, the robot's list equals that of a newly made dictionary.
    EXPECT_EQ(first, VoiceDictionary().Record());
    // The first voice comes within 8 s of the start.
    bool changed = false;
    // Asks for up to about 10 s, longer than the first voice can take, and stops as soon as the
    // list differs.
    for (int i = 0; i < 100 && !changed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(link.Request(Command::VoiceDict, later.data(), 80, 80), 80);
        changed = later != first;
    }
    EXPECT_TRUE(changed);
}

TEST(SimSound, ChunksCarryATuneNotSilenceOrNoise) {
    SoundSource sound;
    const auto bytes = sound.NextChunks(10);  // 0.32 s: the first note
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(10 * kAudioChunkBytes));
    std::vector<double> left;
    for (int chunk = 0; chunk < 10; ++chunk) {
        const std::uint8_t* pcm = bytes.data() + chunk * kAudioChunkBytes + kAudioChunkHeaderBytes;
        // The chunk header begins with a running number, here 0 to 9.
        EXPECT_EQ(ReadLe32(bytes.data() + chunk * kAudioChunkBytes), static_cast<unsigned>(chunk));
        for (int frame = 0; frame < 512; ++frame) {
            // A frame is four bytes, a 16-bit left sample and then the right one. The cast
            // restores the sign, so 0xFFFF counts as -1 and not as 65535.
            left.push_back(static_cast<std::int16_t>(ReadLe16(pcm + frame * 4)));
        }
    }
    double energy = 0;
    for (const double x : left) {
        energy += x * x;
    }
    // The root of the mean square over 5120 samples, which loud and quiet parts of the wave both
    // enter.
    EXPECT_GT(std::sqrt(energy / static_cast<double>(left.size())), 1000.0);  // clearly audible
    // The note is middle C: its fundamental stands far above frequencies between the notes.
    const double note = PowerAt(left, 261.63);
    EXPECT_GT(note, 50 * PowerAt(left, 370.0));
    EXPECT_GT(note, 50 * PowerAt(left, 1234.0));
}

TEST(SimSound, OverTheLinkAccruesInRealTimeUpToTenChunks) {
    RunningSim running = StartSimOnEphemeralPort();
    ASSERT_TRUE(running.Started());
    RobotLink link;
    ASSERT_TRUE(link.Connect(running.address.data(), running.port));
    std::vector<std::uint8_t> buffer(kAudioChunkBytes * kAudioMaxChunks);
    const auto fetch = [&] {
        return link.Request(Command::AudioChunks, buffer.data(), kAudioChunkBytes,
                            kAudioChunkBytes * kAudioMaxChunks);
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // 18 chunks' worth
    // 600 ms would be 18 chunks, but a reply stops at ten. The empty reply right after shows that
    // the surplus was dropped and not kept for later.
    EXPECT_EQ(fetch(), kAudioChunkBytes * kAudioMaxChunks);
    EXPECT_EQ(fetch(), 0);  // less than one chunk (32 ms) has accrued since
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int some = fetch();
    // 100 ms is about three chunks; the range from one to five leaves room for a sleep that runs
    // long.
    EXPECT_GE(some, kAudioChunkBytes);
    EXPECT_LE(some, kAudioChunkBytes * 5);
    // Sound is handed out in whole chunks only.
    EXPECT_EQ(some % kAudioChunkBytes, 0);
}
