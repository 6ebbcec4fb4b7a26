/*
 * Picks a form for each field by starting with the whole texts and applying the give-way steps one
 * at a time until the total width fits. The choice is held as one index per field, and a step can
 * only move that index towards a shorter form or the tooltip.
 */
#include "monitor/core/StatusBarFit.h"

#include <algorithm>

namespace {

int NeededWidth(const std::vector<StatusForms>& fields, const std::vector<int>& chosen,
                int fieldExtra, const StatusTextWidth& width) {
    int needed = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A field left to the tooltip costs neither its text nor its extra: widths 10 and 8 with
        // an extra of 2 need 22, and 12 once the second has gone.
        if (chosen[i] != kTooltipOnly) {
            needed += width(fields[i][static_cast<std::size_t>(chosen[i])]) + fieldExtra;
        }
    }
    return needed;
}

// A step only ever shortens: a field already shorter, or only in the tooltip, stays so.
int FormAfter(const StatusForms& forms, int chosen, int stepForm) {
    // Handled before the maximum below, where -1 would lose to every real form and bring the text
    // back.
    if (chosen == kTooltipOnly || stepForm == kTooltipOnly) {
        return kTooltipOnly;
    }
    const int shortest = static_cast<int>(forms.size()) - 1;
    // With two forms the shortest is 1, so a step to form 2 gives 1.
    return std::max(chosen, std::min(stepForm, shortest));
}

}  // namespace

std::vector<int> ChooseStatusForms(const std::vector<StatusForms>& fields,
                                   const std::vector<StatusGiveWay>& giveWay, int room,
                                   int fieldExtra, const StatusTextWidth& width) {
    std::vector<int> chosen(fields.size(), 0);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) {
            chosen[i] = kTooltipOnly;
        }
    }
    for (const StatusGiveWay& step : giveWay) {
        // Measured before each step, so later steps are left out once the texts fit. After the
        // last step nothing is measured, and the result can still be wider than room.
        if (NeededWidth(fields, chosen, fieldExtra, width) <= room) {
            break;
        }
        if (step.field < fields.size()) {
            chosen[step.field] = FormAfter(fields[step.field], chosen[step.field], step.form);
        }
    }
    return chosen;
}

const std::vector<StatusGiveWay>& StatusBarGiveWay() {
    static const std::vector<StatusGiveWay> order{
        {kStatusReplyAge, 1},
        {kStatusTransfer, 1},
        {kStatusRecords, 1},
        {kStatusTransfer, kTooltipOnly},
        {kStatusRecords, kTooltipOnly},
        {kStatusReplyAge, kTooltipOnly},
        {kStatusLive, 1},
        {kStatusRecording, 1},
        {kStatusLive, 2},
        {kStatusRecording, 2},
        {kStatusLive, kTooltipOnly},
        {kStatusRecording, kTooltipOnly},
    };
    return order;
}
