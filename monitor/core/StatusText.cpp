/*
 * Formats the figures for the status bar in two layers: the Text functions make the whole wording,
 * and the Forms functions put it first, followed by shorter wordings where there are some. The
 * order matters because a form is chosen by its index, and a step to a higher index must mean a
 * shorter text. An empty list of forms means that the field has nothing to show.
 */
#include "monitor/core/StatusText.h"

#include <cstdio>

#include "link/Protocol.h"

namespace {

std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string MinutesAndSeconds(double seconds) {
    // The fraction is dropped, not rounded, and hours are not split off: 65.9 seconds give "1:05"
    // and 3600 give "60:00".
    const auto whole = static_cast<long long>(seconds);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string Megabytes(std::uint64_t bytes) {
    // Divides by a million, not by 1024 twice: 3,200,000 bytes give "3.2 MB".
    return OneDecimal(static_cast<double>(bytes) / 1e6) + " MB";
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
    // The limit is tested before rounding, so an age of 9.97 still takes this branch and shows as
    // 10.0.
    if (age < 10.0) {
        return "last reply " + OneDecimal(age) + " s ago";
    }
    // Whole seconds run up to two minutes, so the minutes text starts at 2: an age of 119.9 shows
    // 119 s, and 120 shows 2 min.
    if (age < 120.0) {
        return "last reply " + std::to_string(static_cast<long long>(age)) + " s ago";
    }
    return "last reply " + std::to_string(static_cast<long long>(age / 60.0)) + " min ago";
}

std::string RecordingText(bool recording, double seconds, std::uint64_t bytes) {
    if (!recording) {
        return {};
    }
    return "recording " + MinutesAndSeconds(seconds) + ", " + Megabytes(bytes);
}

std::string RecordingStoppedText(const std::string& reason) {
    return "recording stopped: " + reason;
}

std::string LiveText(std::size_t viewers, const std::string& endpoint) {
    return "live: " + std::to_string(viewers) + " viewers at " + endpoint;
}

StatusForms TransferForms(const LinkRates& rates) {
    return {TransferText(rates), OneDecimal(rates.picturesPerSecond) + " pic/s  " +
                                     OneDecimal(rates.kilobytesPerSecond) + " KB/s"};
}

StatusForms RecordsForms(const LinkRates& rates, long long lostRecords) {
    return {RecordsText(rates, lostRecords), OneDecimal(rates.recordsPerSecond) + " rec/s  " +
                                                 std::to_string(lostRecords) + " lost"};
}

StatusForms ReplyAgeForms(std::optional<double> ageSeconds) {
    std::string whole = ReplyAgeText(ageSeconds);
    const std::string lead = "last ";
    // The text for no reply lacks the lead and has no shorter form, so a step to form 1 leaves it
    // whole.
    if (!whole.starts_with(lead)) {
        return {whole};
    }
    // Taken from the whole text before that is moved away below. Cutting the five characters of
    // the lead keeps the same figure and unit in both forms.
    std::string shorter = whole.substr(lead.size());
    return {std::move(whole), std::move(shorter)};
}

StatusForms RecordingForms(bool recording, double seconds, std::uint64_t bytes) {
    if (!recording) {
        // With no forms at all, ChooseStatusForms gives the field kTooltipOnly from the outset.
        return {};
    }
    const std::string time = MinutesAndSeconds(seconds);
    return {RecordingText(recording, seconds, bytes), "rec " + time + ", " + Megabytes(bytes),
            "rec " + time};
}

StatusForms RecordingStoppedForms(const std::string& reason) {
    return {RecordingStoppedText(reason), "recording stopped"};
}

StatusForms LiveForms(std::size_t viewers, const std::string& endpoint) {
    const std::string count = std::to_string(viewers);
    // The endpoint goes first and then the word, so the viewer count stays in the shortest form.
    return {LiveText(viewers, endpoint), "live: " + count + " viewers", "live: " + count};
}
