#pragma once
// Why a connection to the robot failed, in plain words for the status bar, from what the link
// saw during the TCP connect and the two hello exchanges. The message boxes keep their own
// fixed texts.

#include <string>

#include "link/HelloReply.h"
#include "link/LinkFailure.h"
#include "monitor/core/SoftwareCheck.h"

enum class ConnectFailure {
    None,
    NoSocket,
    Refused,
    ConnectTimedOut,
    Unreachable,
    ConnectFailed,
    HelloNotSent,
    NoHelloReply,
    ClosedDuringHello,
    WrongSignature,
    WrongVersion,    // major other than 2, or a minor the link refuses
    OldVersion,      // minor below 52
    ScriptingStick,  // stick type 0
    UnknownStick,    // stick type above 4
};

// What a failed RobotLink::Open means, from the link's own report.
[[nodiscard]] ConnectFailure ConnectFailureOfOpen(LinkFailure failure);
// What a failed second hello exchange means (send or receive), from the link's report.
[[nodiscard]] ConnectFailure ConnectFailureOfSecondHello(LinkFailure failure);
// What the monitor's software check refused; None for Accepted.
[[nodiscard]] ConnectFailure ConnectFailureOfVerdict(SoftwareVerdict verdict);

// "nothing is listening there (connection refused)" and the like; hello is the reply that
// was judged, for the version and stick type it names.
[[nodiscard]] std::string ConnectFailureText(ConnectFailure failure, const HelloReply& hello);

// Why the exchanges of a lost connection failed: "no reply within the receive time-out",
// "the robot closed the connection", ...
[[nodiscard]] std::string ExchangeFailureText(LinkFailure failure);
