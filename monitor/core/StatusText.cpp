#include "monitor/core/StatusText.h"

#include <cstdio>

#include "link/Protocol.h"

namespace {

std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

std::string AddressPortText(const RobotAddress& address) {
    return FormatDottedAddress(address) + ':' + std::to_string(kRobotPort);
}

std::string TransferText(const LinkRates& rates) {
    return OneDecimal(rates.picturesPerSecond) + " pictures/s  " +
           OneDecimal(rates.kilobytesPerSecond) + " KB/s";
}

std::string RecordsText(const LinkRates& rates, long long lostRecords) {
    return OneDecimal(rates.recordsPerSecond) + " records/s  " + std::to_string(lostRecords) +
           " lost";
}

std::string ReplyAgeText(std::optional<double> ageSeconds) {
    if (!ageSeconds) {
        return "no reply yet";
    }
    const double age = *ageSeconds;
    if (age < 10.0) {
        return "last reply " + OneDecimal(age) + " s ago";
    }
    if (age < 120.0) {
        return "last reply " + std::to_string(static_cast<long long>(age)) + " s ago";
    }
    return "last reply " + std::to_string(static_cast<long long>(age / 60.0)) + " min ago";
}

std::string RecordingText(bool recording, double seconds, std::uint64_t bytes) {
    if (!recording) {
        return {};
    }
    const auto whole = static_cast<long long>(seconds);
    char text[64];
    std::snprintf(text, sizeof(text), "recording %lld:%02lld, %.1f MB", whole / 60, whole % 60,
                  static_cast<double>(bytes) / 1e6);
    return text;
}

std::string RecordingStoppedText(const std::string& reason) {
    return "recording stopped: " + reason;
}

std::string LiveText(std::size_t viewers, const std::string& endpoint) {
    return "live: " + std::to_string(viewers) + " viewers at " + endpoint;
}
