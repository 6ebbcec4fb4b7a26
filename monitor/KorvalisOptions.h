#pragma once
// The monitor's command line: a document to open, the address for the connection dialog, and
// the options of an unattended run (connect without the dialog, quit after a while, print
// what the poll did).

#include <optional>
#include <string>
#include <vector>

#include "platform/AddressText.h"

inline constexpr int kPollMinMs = 100;  // the range the connection dialog accepts
inline constexpr int kPollMaxMs = 10000;

struct KorvalisOptions {
    std::optional<RobotAddress> address;  // --address A.B.C.D
    std::string documentPath;             // a plain argument
    bool connect = false;                 // --connect: the dialog counts as confirmed
    std::optional<int> pollMs;            // --poll MS
    bool audio = false;                   // --audio
    bool jpeg = false;                    // --jpeg
    std::optional<int> quitAfterMs;       // --quit-after SECONDS (fractions allowed)
    bool stats = false;                   // --stats
    std::vector<std::string> problems;    // one line for each argument that was ignored
};

// Reads the arguments (without the program name). A bad value or an unknown option is
// ignored and explained in problems; the rest still applies.
[[nodiscard]] KorvalisOptions ParseKorvalisOptions(const std::vector<std::string>& arguments);

// "ticks=N failed-steps=M messages=K", the line --stats prints at exit.
[[nodiscard]] std::string StatsLine(long long ticks, long long failedSteps, long long messages);
