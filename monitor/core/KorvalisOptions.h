#pragma once
// The monitor's command line: a document to open, the address for the connection dialog, and
// the options of an unattended run (connect without the dialog, quit after a while, print
// what the poll did). Strict: a bad value or an unknown option is an error, never ignored.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AddressText.h"
#include "platform/CommandLineReader.h"

inline constexpr int kPollMinMs = 100;  // the range the connection dialog accepts
inline constexpr int kPollMaxMs = 10000;

// Where the live view listens: an IPv4 address of this machine and a port (0: any free one).
struct LiveEndpoint {
    RobotAddress address{127, 0, 0, 1};
    int port = 8765;
};

struct KorvalisOptions {
    std::optional<RobotAddress> address;   // --address A.B.C.D
    std::string documentPath;              // a plain argument
    bool connect = false;                  // --connect: the dialog counts as confirmed
    std::optional<int> pollMs;             // --poll MS
    bool audio = false;                    // --audio
    bool jpeg = false;                     // --jpeg
    std::optional<int> quitAfterMs;        // --quit-after SECONDS (fractions allowed)
    bool stats = false;                    // --stats
    std::string recordPath;                // --record FILE: a session recording
    bool overwrite = false;                // --overwrite: the recording may replace FILE
    bool reconnect = false;                // --reconnect: an unattended run reconnects
    std::optional<LiveEndpoint> live;      // --live [ADDR:]PORT: share the session live
    std::vector<std::string> liveOrigins;  // --live-origin ORIGIN, each time it is given
    bool help = false;                     // --help
    bool version = false;                  // --version
    std::vector<std::string> errors;       // one line for each argument that is wrong
};

// Reads the arguments (without the program name). Every wrong argument gives a line in
// errors; the program then prints them (BadCommandLineText) and exits with
// kBadCommandLineExitCode.
[[nodiscard]] KorvalisOptions ParseKorvalisOptions(const std::vector<std::string>& arguments);

// "[ADDR:]PORT" as --live takes it; false when it is not one.
[[nodiscard]] bool ParseLiveEndpoint(std::string_view text, LiveEndpoint& endpoint);
// "127.0.0.1:8765".
[[nodiscard]] std::string LiveEndpointText(const LiveEndpoint& endpoint);
// What --live-origin takes: "*", a web origin such as "https://example.org:8443" (scheme, host
// and port only: an origin has no path), or "null", what a browser sends for a page without an
// origin of its own (a local file, a sandboxed frame).
[[nodiscard]] bool IsLiveOriginText(std::string_view text);

// A run that cannot do what it was asked: an unattended connection failed, the document
// cannot be opened, the recording cannot be made (FILE exists and --overwrite was not given)
// or stopped on a failed write.
inline constexpr int kRunFailedExitCode = 1;

// "cannot record to 'k.mcap': File exists (give --overwrite to replace it)", what a run
// says when --record names a file that is there and --overwrite was not given.
[[nodiscard]] std::string RecordingFileExistsProblem(const std::string& path);

// The --help text.
[[nodiscard]] std::string KorvalisUsage();

// "ticks=N failed-steps=M messages=K", the line --stats prints at exit.
[[nodiscard]] std::string StatsLine(long long ticks, long long failedSteps, long long messages);
