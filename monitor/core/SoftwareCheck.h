#pragma once
// The monitor's second, stricter judgement of the robot's hello reply.

#include "link/HelloReply.h"

enum class SoftwareVerdict {
    Accepted,
    SilentFailure,    // not a reply of the robot-side server at all
    VersionMismatch,  // major version other than 2
    ScriptingStick,   // stick type 0
    OldVersion,       // minor below 52
    UnknownStick,     // stick type above 4
};

// The first failing test decides, in this order: byte 7 zero, signature text, major 2,
// stick type not 0, minor at least 52, stick type 1 to 4.
[[nodiscard]] SoftwareVerdict JudgeRobotSoftware(const HelloReply& reply);

// The message the user sees for a verdict; nullptr for Accepted and SilentFailure.
[[nodiscard]] const char* SoftwareVerdictMessage(SoftwareVerdict verdict);
