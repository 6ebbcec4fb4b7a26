#pragma once
// Why the link's last operation failed, as the socket saw it. Reported alongside the usual
// results so that a caller can tell the user in plain words; it never changes what goes on
// the wire.

#include <cstdint>

enum class LinkFailure : std::uint8_t {
    None,
    SocketAlloc,
    Refused,          // nothing listening at the address
    ConnectTimedOut,  // no answer to the TCP connect within its time-out
    Unreachable,      // no route to the address
    ConnectFailed,    // any other connect error
    SendFailed,
    TimedOut,        // a reply did not arrive within the receive time-out
    Closed,          // the robot closed (or reset) the connection
    ReceiveFailed,   // any other receive error
    BadLength,       // a reply length outside the window asked for
    WrongSignature,  // the hello reply is not the robot-side server's
    WrongVersion,    // the hello reply's version fails the link's own check
};
