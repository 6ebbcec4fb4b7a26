#pragma once
// What the poll's ticks did: one tick's report for the status bar and the connection-lost
// check, and the figures over many ticks. How long a tick may keep its results from the window
// is bounded by the link's time-outs, and this is where it is measured.

#include "link/LinkFailure.h"
#include "monitor/core/LinkFigures.h"

struct TickStats {
    long long ticks = 0;
    long long failedSteps = 0;  // picture, maps, records or dictionary steps that failed
    double longestTickMs = 0.0;
    double lastTickMs = 0.0;
};

struct TickReport {
    TickTraffic traffic;
    bool everyStepFailed = false;  // picture, maps, records and dictionary all failed
    bool peerClosed = false;       // the robot closed the connection
    LinkFailure lastFailure = LinkFailure::None;  // why the link's last failed operation did
};
