#pragma once
// The pass the three command loops (preview, LAN test, capture) share: a frame fetched, used,
// and a short pause when none arrived; and the loop of passes until a stop is requested.

#include <cstdint>

#include "camtool/CameraSession.h"
#include "camtool/CameraSetup.h"
#include "camtool/CommandUi.h"
#include "camtool/FrameCompose.h"

inline constexpr int kIdlePassPauseMs = 10;

// Compose: the frame goes into the set-up's display buffer with its overlay. Count: it is
// only taken (the LAN test).
enum class FrameUse : std::uint8_t { Count, Compose };

enum class PassesEnd : std::uint8_t {
    StoppedAtOnce,  // a stop was already requested: no pass ran
    Stopped,
    PassFailed,  // a pass said the loop cannot go on
};

// A robot that fails or has nothing yet is asked again a little later, not at once.
void PauseAfterIdlePass();

// One pass: FetchFrame, the frame used, then useFrame(arrived) (showing, writing, counting,
// the sound), then the idle pause when nothing arrived. Returns useFrame's verdict: false
// ends the loop.
template <typename UseFrame>
bool RunPass(CameraSession& session, CameraSetup& setup, FrameUse use, UseFrame&& useFrame) {
    session.FetchFrame(setup);
    const bool arrived = use == FrameUse::Compose ? ComposeLatestFrame(setup, session.LatestFrame())
                                                  : session.TakeLatestFrame();
    const bool goOn = useFrame(arrived);
    if (!arrived) {
        PauseAfterIdlePass();
    }
    return goOn;
}

// Passes until the user interface asks to stop (asked before the first pass and after each)
// or a pass fails.
template <typename UseFrame>
PassesEnd RunPasses(CameraSession& session, CameraSetup& setup, FrameUse use, CommandUi& ui,
                    UseFrame&& useFrame) {
    if (ui.StopRequested()) {
        return PassesEnd::StoppedAtOnce;
    }
    do {
        if (!RunPass(session, setup, use, useFrame)) {
            return PassesEnd::PassFailed;
        }
    } while (!ui.StopRequested());
    return PassesEnd::Stopped;
}
