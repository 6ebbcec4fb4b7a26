#pragma once
// What the camera tool's commands work on, owned by the dialog or by the headless run: the
// link to the robot, the AVI writer, the running statistics (with the failed fetch steps) and
// the latest frame. Used on one thread, the one that runs the commands.

#include "avi/AviWriter.h"
#include "camtool/CaptureStats.h"
#include "camtool/LatestFrame.h"
#include "link/RobotLink.h"

struct CameraSetup;

class CameraSession {
public:
    [[nodiscard]] RobotLink& Link() { return m_link; }
    [[nodiscard]] AviWriter& Writer() { return m_writer; }
    [[nodiscard]] CaptureStats& Stats() { return m_stats; }
    [[nodiscard]] const CaptureStats& Stats() const { return m_stats; }
    [[nodiscard]] LatestFrameSlot& LatestFrame() { return m_latest; }
    // Failed fetch steps since the statistics were last reset.
    [[nodiscard]] int LinkErrorCount() const { return m_stats.Errors(); }

    // One picture of the set-up's kind, and its colour map when the set-up wants maps, into
    // the latest frame. A frame that arrives while one still waits is dropped; a failed step
    // (no reply, no map, a picture that does not decode) counts one error and leaves no frame
    // ready. True when a frame arrived.
    bool FetchFrame(const CameraSetup& setup);
    // Takes the waiting frame without using it (the LAN test); true when one waited.
    bool TakeLatestFrame();

private:
    RobotLink m_link;
    AviWriter m_writer;
    CaptureStats m_stats;
    LatestFrameSlot m_latest;
};
