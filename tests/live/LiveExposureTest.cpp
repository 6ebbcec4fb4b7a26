// Guards what Korvalis says when its live view listens beyond this machine: the warning, and
// for 0.0.0.0 the addresses a viewer can use.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "live/LiveExposure.h"

namespace {

// Compares the lines LiveExposureLines returns for a listening address and port 8765 with expected
// lists, order included. The machine's addresses are passed in, so these cases do not depend on
// the host's network; only the last test asks the host itself, through UpInterfaceAddresses.
const std::string kWarningTail =
    ": anyone who can reach this address sees the robot's camera and hears its microphone";

struct ExposureCase {
    const char* name;
    RobotAddress address;
    std::vector<RobotAddress> machine;
    std::vector<std::string> lines;
};

TEST(LiveExposureLines, WarnBeyondLoopbackAndListTheUsableAddressesForAll) {
    const std::vector<RobotAddress> machine = {
        {127, 0, 0, 1}, {192, 168, 1, 5}, {10, 0, 0, 7}, {192, 168, 1, 5}};
    const std::vector<ExposureCase> cases = {
        {"loopback", {127, 0, 0, 1}, machine, {}},
        {"another loopback address", {127, 45, 7, 1}, machine, {}},
        {"one address of the machine",
         {192, 168, 1, 5},
         machine,
         {"live view at 192.168.1.5:8765" + kWarningTail}},
        {"all addresses: each once, loopback last",
         {0, 0, 0, 0},
         machine,
         {"live view at 0.0.0.0:8765" + kWarningTail, "ws://192.168.1.5:8765", "ws://10.0.0.7:8765",
          "ws://127.0.0.1:8765"}},
        {"all addresses of a machine without a network",
         {0, 0, 0, 0},
         {{127, 0, 0, 1}},
         {"live view at 0.0.0.0:8765" + kWarningTail, "ws://127.0.0.1:8765"}},
        {"all addresses, none known",
         {0, 0, 0, 0},
         {},
         {"live view at 0.0.0.0:8765" + kWarningTail}},
    };
    for (const ExposureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiveExposureLines(c.address, 8765, c.machine), c.lines);
    }
}

TEST(UpInterfaceAddresses, IncludeLoopback) {
    // lo is up on every machine the tests run on.
    const std::vector<RobotAddress> addresses = UpInterfaceAddresses();
    const RobotAddress loopback{127, 0, 0, 1};
    // Only membership is checked, because the other addresses and their order differ from host to
    // host.
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), loopback), addresses.end());
}

}  // namespace
