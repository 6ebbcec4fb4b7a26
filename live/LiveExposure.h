#pragma once
// Who can watch: a live view listening on anything but loopback shows the robot's camera and
// plays its microphone to anyone who can reach that address, which the user is told once; on
// 0.0.0.0 also the addresses a viewer can use, since 0.0.0.0 itself is none.

#include <string>
#include <vector>

#include "platform/AddressText.h"

// 127.0.0.0/8: only this machine reaches it.
[[nodiscard]] bool IsLoopbackAddress(const RobotAddress& address);

// Nothing for loopback. Otherwise the warning ("live view at 0.0.0.0:8765: anyone who can
// reach this address sees the robot's camera and hears its microphone"), and for 0.0.0.0 one
// "ws://A.B.C.D:PORT" line for each of machineAddresses, once each, loopback ones last.
[[nodiscard]] std::vector<std::string> LiveExposureLines(
    const RobotAddress& address, int port, const std::vector<RobotAddress>& machineAddresses);

// The IPv4 addresses of this machine's interfaces that are up, in the system's order.
[[nodiscard]] std::vector<RobotAddress> UpInterfaceAddresses();
