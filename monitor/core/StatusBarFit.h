#pragma once
// Which form each status-bar field shows. The robot's address and the link's state always
// show whole: when the bar has no room for every whole text, the figures and counters give
// way first, step by step in a fixed order (a shorter form, then only in the tooltip), and
// the state is cut only when the address and the state alone do not fit.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The fields from left to right.
enum StatusField : std::size_t {
    kStatusAddress,
    kStatusState,
    kStatusRecording,
    kStatusLive,
    kStatusTransfer,
    kStatusRecords,
    kStatusReplyAge,
    kStatusFieldCount
};

// A field's texts: the whole one first, then shorter ones; none while the field has nothing
// to say (not recording, not shared).
using StatusForms = std::vector<std::string>;

// The form a field shows, by its place in the field's forms.
inline constexpr int kTooltipOnly = -1;  // not shown in the bar: its whole text is in the tooltip

// One step of giving way: the field shows at most its form `form` (clamped to its shortest),
// or with kTooltipOnly only the tooltip.
struct StatusGiveWay {
    StatusField field;
    int form;
};

// Pixels (or, in tests, characters) a text takes.
using StatusTextWidth = std::function<int(const std::string& text)>;

// The form of each field (kTooltipOnly for a field without texts too) so that the shown
// texts, each with fieldExtra beside it (margins and the gap to the next field), take no
// more than room. The steps of giveWay are taken in order, only as far as needed; fields
// that no step names always show their whole text.
[[nodiscard]] std::vector<int> ChooseStatusForms(const std::vector<StatusForms>& fields,
                                                 const std::vector<StatusGiveWay>& giveWay,
                                                 int room, int fieldExtra,
                                                 const StatusTextWidth& width);

// The bar's own order: the reply age, transfer and record counters take their shorter forms,
// then leave for the tooltip; then the recording's and the live view's figures do the same.
[[nodiscard]] const std::vector<StatusGiveWay>& StatusBarGiveWay();
