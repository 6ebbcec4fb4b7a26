// Guards the status bar's choice of forms: the address and the link's state show whole while
// the figures and counters give way (shorter forms, then only in the tooltip) in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/core/StatusBarFit.h"
#include "monitor/core/StatusText.h"

namespace {

constexpr int kTip = kTooltipOnly;

// One character, one unit: the table below reads in characters.
int Characters(const std::string& text) {
    return static_cast<int>(text.size());
}

// The fields of a crowded moment: a reconnection's countdown while recording and shared live.
std::vector<StatusForms> CrowdedFields() {
    std::vector<StatusForms> fields(kStatusFieldCount);
    fields[kStatusAddress] = {"127.45.7.1:21001"};  // 16
    fields[kStatusState] = {
        "connection lost: attempt 2 failed: nothing is listening there (connection refused); "
        "next attempt in 4 s"};                                        // 103
    fields[kStatusRecording] = RecordingForms(true, 65.0, 3'200'000);  // 22, 16, 8
    fields[kStatusLive] = LiveForms(2, "127.0.0.1:8765");              // 33, 15, 7
    fields[kStatusTransfer] = TransferForms({12.5, 310.2, 8.0});       // 27, 22
    fields[kStatusRecords] = RecordsForms({12.5, 310.2, 8.0}, 3);      // 21, 17
    fields[kStatusReplyAge] = ReplyAgeForms(0.2);                      // 20, 15
    return fields;
}

}  // namespace

TEST(StatusBarFit, FiguresGiveWayInTheirOrderWhileAddressAndStateStayWhole) {
    // Each shown field takes 2 characters beside its text.
    const struct {
        int room;
        std::vector<int> forms;  // address, state, recording, live, transfer, records, reply
    } cases[] = {
        {1000, {0, 0, 0, 0, 0, 0, 0}},  // everything whole: 242 + 7 * 2
        {256, {0, 0, 0, 0, 0, 0, 0}},   // exactly enough
        {255, {0, 0, 0, 0, 0, 0, 1}},   // the reply age shortens first
        {251, {0, 0, 0, 0, 0, 0, 1}},
        {250, {0, 0, 0, 0, 1, 0, 1}},  // then the transfer
        {245, {0, 0, 0, 0, 1, 1, 1}},  // then the records
        {241, {0, 0, 0, 0, kTip, 1, 1}},
        {217, {0, 0, 0, 0, kTip, kTip, 1}},
        {198, {0, 0, 0, 0, kTip, kTip, kTip}},  // every counter in the tooltip
        {181, {0, 0, 0, 1, kTip, kTip, kTip}},  // then the live view's figures
        {163, {0, 0, 1, 1, kTip, kTip, kTip}},  // and the recording's
        {157, {0, 0, 1, 2, kTip, kTip, kTip}},
        {149, {0, 0, 2, 2, kTip, kTip, kTip}},
        {141, {0, 0, 2, kTip, kTip, kTip, kTip}},
        {132, {0, 0, kTip, kTip, kTip, kTip, kTip}},
        {123, {0, 0, kTip, kTip, kTip, kTip, kTip}},  // address and state: 119 + 2 * 2
        {40, {0, 0, kTip, kTip, kTip, kTip, kTip}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseStatusForms(CrowdedFields(), StatusBarGiveWay(), c.room, 2, Characters),
                  c.forms)
            << "room " << c.room;
    }
}

TEST(StatusBarFit, FieldsWithoutTextsTakeNoRoomAndOneFormGoesStraightToTheTooltip) {
    std::vector<StatusForms> fields = CrowdedFields();
    fields[kStatusRecording] = RecordingForms(false, 0.0, 0);
    fields[kStatusLive] = {};
    fields[kStatusReplyAge] = ReplyAgeForms(std::nullopt);  // "no reply yet", 12
    ASSERT_EQ(fields[kStatusReplyAge].size(), 1u);
    const int whole = 16 + 103 + 27 + 21 + 12 + 5 * 2;
    const auto choose = [&](int room) {
        return ChooseStatusForms(fields, StatusBarGiveWay(), room, 2, Characters);
    };
    EXPECT_EQ(choose(whole), (std::vector<int>{0, 0, kTip, kTip, 0, 0, 0}));
    // Its shorter form missing, the reply age keeps its text until its turn for the tooltip.
    EXPECT_EQ(choose(whole - 1), (std::vector<int>{0, 0, kTip, kTip, 1, 0, 0}));
    EXPECT_EQ(choose(whole - 10), (std::vector<int>{0, 0, kTip, kTip, kTip, 1, 0}));
    EXPECT_EQ(choose(16 + 103 + 12 + 3 * 2), (std::vector<int>{0, 0, kTip, kTip, kTip, kTip, 0}));
    EXPECT_EQ(choose(16 + 103 + 12 + 3 * 2 - 1),
              (std::vector<int>{0, 0, kTip, kTip, kTip, kTip, kTip}));
}

TEST(StatusText, ShorterFormsKeepTheFiguresAndDropTheWords) {
    const struct {
        StatusForms forms, expected;
    } cases[] = {
        {TransferForms({12.46, 310.25, 8.0}),
         {"12.5 pictures/s  310.2 KB/s", "12.5 pic/s  310.2 KB/s"}},
        {RecordsForms({0.0, 0.0, 8.0}, 3), {"8.0 records/s  3 lost", "8.0 rec/s  3 lost"}},
        {ReplyAgeForms(42.9), {"last reply 42 s ago", "reply 42 s ago"}},
        {ReplyAgeForms(std::nullopt), {"no reply yet"}},
        {RecordingForms(true, 65.9, 3'249'000),
         {"recording 1:05, 3.2 MB", "rec 1:05, 3.2 MB", "rec 1:05"}},
        {RecordingForms(false, 65.9, 3'249'000), {}},
        {RecordingStoppedForms("no space left on device"),
         {"recording stopped: no space left on device", "recording stopped"}},
        {LiveForms(1, "127.0.0.1:8765"),
         {"live: 1 viewers at 127.0.0.1:8765", "live: 1 viewers", "live: 1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.forms, c.expected);
    }
}
