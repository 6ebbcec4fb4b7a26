#pragma once
// Running a LAN test or a capture without windows: messages and status on stderr, the last
// statistics text on stdout, a stop after the frame or time budget or on SIGINT/SIGTERM.

#include <iosfwd>

#include "camtool/HeadlessOptions.h"

// Needs a QCoreApplication (for the stored address). Returns the exit status.
int RunHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err);
