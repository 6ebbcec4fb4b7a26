#pragma once
// Korvalis polling a simulator that misbehaves: start it polling every 100 ms with sound on,
// let the real timer tick, reconnect through the menu, and the bounds a tick must keep.

#include <QString>

#include "tests/monitor/MonitorFixture.h"

// What the link promises: a receive that gets nothing gives up within 2 s of its start; a
// closed stream fails at once. A loaded 2-core machine adds some time to every tick.
inline constexpr double kReceiveTimeoutMs = 2000.0;
inline constexpr double kTickWorkMs = 750.0;  // slack for the tick's own work under load
inline constexpr double kAtOnceMs = kTickWorkMs;

class MonitorFaultTest : public MonitorTest {
protected:
    // The simulator, then Korvalis connected to it with this picture format, sound on (SDL's
    // disk driver) and a 100 ms poll.
    void StartPolling(int codec = 0);
    // Korvalis alone, connected to whatever listens at m_address.
    void StartKorvalis(int codec);
    // Lets the poll timer run.
    static void PollFor(int ms);
    // "&Connect..." from the Aibo menu, its dialog answered with the simulator's address.
    void ChooseConnect();
    // One tick run now; true when none of its steps failed.
    bool TickIsClean();
    // Connect works again and the poll brings new event lines with no failed step.
    void ExpectConnectAndPollResume();
    // Messages shown while ticks ran (there must be none).
    [[nodiscard]] QStringList Messages() const { return m_messages.Texts(); }

    int m_codec = 0;
};
