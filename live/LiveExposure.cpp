/*
 * Builds the text that tells the user who can reach the live view, and reads this machine's IPv4
 * addresses from the system. The two parts do not call each other: the address list enters
 * LiveExposureLines as an argument, so its result depends on its arguments alone. Octets are kept
 * in written order, first octet at index 0, which is what the loopback test relies on.
 */
#include "live/LiveExposure.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace {

constexpr RobotAddress kAnyAddress{0, 0, 0, 0};

std::string EndpointText(const RobotAddress& address, int port) {
    return FormatDottedAddress(address) + ":" + std::to_string(port);
}

}  // namespace

bool IsLoopbackAddress(const RobotAddress& address) {
    return address[0] == 127;
}

std::vector<std::string> LiveExposureLines(const RobotAddress& address, int port,
                                           const std::vector<RobotAddress>& machineAddresses) {
    if (IsLoopbackAddress(address)) {
        return {};
    }
    std::vector<std::string> lines{"live view at " + EndpointText(address, port) +
                                   ": anyone who can reach this address sees the robot's "
                                   "camera and hears its microphone"};
    // A specific address is already one that a viewer can type, so the warning is enough.
    if (address != kAnyAddress) {
        return lines;
    }
    // First sightings keep their order, and the stable partition keeps it within both groups:
    // loopback, A, A, B becomes A, B, loopback.
    std::vector<RobotAddress> usable;
    for (const RobotAddress& machine : machineAddresses) {
        if (machine != kAnyAddress &&
            std::find(usable.begin(), usable.end(), machine) == usable.end()) {
            usable.push_back(machine);
        }
    }
    // Loopback reaches only this machine: the addresses others can use come first.
    std::stable_partition(usable.begin(), usable.end(),
                          [](const RobotAddress& a) { return !IsLoopbackAddress(a); });
    for (const RobotAddress& machine : usable) {
        lines.push_back("ws://" + EndpointText(machine, port));
    }
    return lines;
}

std::vector<RobotAddress> UpInterfaceAddresses() {
    std::vector<RobotAddress> addresses;
    ifaddrs* list = nullptr;
    // A failed query gives an empty list, the same as a machine with no interface up.
    if (::getifaddrs(&list) != 0) {
        return addresses;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface may have no address at all, so the null test must come before the family is
        // read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        sockaddr_in inet{};
        std::copy_n(reinterpret_cast<const unsigned char*>(entry->ifa_addr), sizeof inet,
                    reinterpret_cast<unsigned char*>(&inet));
        // In host order the first octet is the top byte, whatever the machine's byte order:
        // 0x7F000001 gives 127, 0, 0, 1.
        const std::uint32_t host = ntohl(inet.sin_addr.s_addr);
        addresses.push_back(
            {static_cast<std::uint8_t>(host >> 24), static_cast<std::uint8_t>(host >> 16),
             static_cast<std::uint8_t>(host >> 8), static_cast<std::uint8_t>(host)});
    }
    ::freeifaddrs(list);
    return addresses;
}
