#pragma once
// The texts of the status bar's fields, from the link's figures.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "monitor/core/LinkFigures.h"
#include "platform/AddressText.h"

// "10.0.1.100:21001".
[[nodiscard]] std::string AddressPortText(const RobotAddress& address);
// "12.5 pictures/s  310.2 KB/s".
[[nodiscard]] std::string TransferText(const LinkRates& rates);
// "8.0 records/s  3 lost".
[[nodiscard]] std::string RecordsText(const LinkRates& rates, long long lostRecords);
// "last reply 0.2 s ago", "last reply 42 s ago", "last reply 3 min ago", "no reply yet".
[[nodiscard]] std::string ReplyAgeText(std::optional<double> ageSeconds);
// "recording 1:05, 3.2 MB" (megabytes of 10^6 bytes); empty when not recording.
[[nodiscard]] std::string RecordingText(bool recording, double seconds, std::uint64_t bytes);
// "recording stopped: no space left on device".
[[nodiscard]] std::string RecordingStoppedText(const std::string& reason);
// "live: 2 viewers at 127.0.0.1:8765", while the session is shared live.
[[nodiscard]] std::string LiveText(std::size_t viewers, const std::string& endpoint);
