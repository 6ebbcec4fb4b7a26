// Guards the status window of the LAN test and the capture: its first texts and room for the
// fullest statistics text.
#include <gtest/gtest.h>

#include <QLabel>

#include "camtool/CaptureStatsText.h"
#include "camtool/CaptureStatusDlg.h"

namespace {

TEST(CaptureStatusDlg, ShowsItsStatusAndHasRoomForEveryLineOfTheStatistics) {
    // Declared before the window so that it is destroyed after it; a Qt parent that went first
    // would delete a child that lives on the stack.
    QWidget owner;
    CCaptureStatusDlg window(&owner);
    auto* stats = window.findChild<QLabel*>("statsText");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(window.Stats(), "(this space for rent)");
    window.Create("Capturing");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Status(), "Capturing");
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));

    // Both pairs are filled, and the call below has more than ten frames and elapsed time, so
    // every optional line appears. The peak is 6'000 bytes in a millisecond, 6000 KB/s, and 123456
    // frames in 2 s make a rate of 61728.00.
    TransferCounters counters{1'000'000'000, 5'000'000, 1'000'000, 6'000};
    const std::string fullest =
        CaptureStatsText(123456, 99999, 2'000'000'000, 1'000'000'000, counters);
    window.SetStats(QString::fromStdString(fullest));
    EXPECT_EQ(window.Stats().toStdString(), fullest);
    // The size hint is what the text needs, the height what the label was given.
    EXPECT_LE(stats->sizeHint().height(), stats->height()) << "a line would be cut off";
    EXPECT_LE(stats->sizeHint().width(), stats->width()) << "a line would be cut off";

    for (QLabel* label : window.findChildren<QLabel*>()) {
        EXPECT_LE(label->geometry().right(), window.width()) << label->text().toStdString();
        EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
    }
}

}  // namespace
