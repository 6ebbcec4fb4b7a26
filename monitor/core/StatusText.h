#pragma once
// The texts of the status bar's fields, from the link's figures; each field's forms hold the
// whole text and the shorter ones a narrow bar falls back to.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "monitor/core/LinkFigures.h"
#include "monitor/core/StatusBarFit.h"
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

// {"12.5 pictures/s  310.2 KB/s", "12.5 pic/s  310.2 KB/s"}.
[[nodiscard]] StatusForms TransferForms(const LinkRates& rates);
// {"8.0 records/s  3 lost", "8.0 rec/s  3 lost"}.
[[nodiscard]] StatusForms RecordsForms(const LinkRates& rates, long long lostRecords);
// {"last reply 0.2 s ago", "reply 0.2 s ago"}; {"no reply yet"}.
[[nodiscard]] StatusForms ReplyAgeForms(std::optional<double> ageSeconds);
// {"recording 1:05, 3.2 MB", "rec 1:05, 3.2 MB", "rec 1:05"}; none when not recording.
[[nodiscard]] StatusForms RecordingForms(bool recording, double seconds, std::uint64_t bytes);
// {"recording stopped: no space left on device", "recording stopped"}.
[[nodiscard]] StatusForms RecordingStoppedForms(const std::string& reason);
// {"live: 2 viewers at 127.0.0.1:8765", "live: 2 viewers", "live: 2"}.
[[nodiscard]] StatusForms LiveForms(std::size_t viewers, const std::string& endpoint);
