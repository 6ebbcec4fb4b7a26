// Guards the monitor's growing lists: a fixed most lines with the oldest dropped, the newest
// line selected and in view, a reader's place kept while old lines go, each line's whole text
// behind DisplayRole, and the limits the form gives its lists.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "tests/monitor/MonitorFixture.h"

namespace {

QString Numbered(int n) {
    return QStringLiteral("line %1").arg(n);
}

void AddSelected(CLineList& list, const QString& line) {
    list.addItem(line);
    list.setCurrentRow(list.count() - 1);
}

bool ShowsWholly(const CLineList& list, int row) {
    const QRect rect = list.visualRect(list.model()->index(row, 0));
    return rect.top() >= 0 && rect.bottom() < list.viewport()->height();
}

}  // namespace

TEST(LineList, KeepsTheNewestLinesUpToItsLimitWithTheLastOneSelectedAndInView) {
    CLineList list(nullptr, 50);
    list.resize(200, 100);
    list.show();
    for (int n = 0; n < 120; ++n) {
        AddSelected(list, Numbered(n));
    }
    ASSERT_EQ(list.count(), 50);
    EXPECT_EQ(list.LineAt(0), Numbered(70));
    EXPECT_EQ(list.LineAt(49), Numbered(119));
    EXPECT_EQ(list.currentRow(), 49);
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(ShowsWholly(list, 49));
    EXPECT_FALSE(ShowsWholly(list, 0));

    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 0);
}

// Lines added without selecting them (a lost-records line, a reader looking back) do not
// move the view; the oldest lines going does not move what the reader sees either.
TEST(LineList, AReaderScrolledBackKeepsTheLinesInViewWhileTheOldestGo) {
    CLineList list(nullptr, 100);
    list.resize(200, 100);
    list.show();
    for (int n = 0; n < 100; ++n) {
        AddSelected(list, Numbered(n));
    }
    list.scrollTo(list.model()->index(40, 0), QAbstractItemView::PositionAtTop);
    const QModelIndex before = list.indexAt(QPoint(5, 2));
    ASSERT_EQ(before.data().toString(), Numbered(40));
    for (int n = 100; n < 110; ++n) {
        list.addItem(Numbered(n));
    }
    EXPECT_EQ(list.count(), 100);
    EXPECT_EQ(list.indexAt(QPoint(5, 2)).data().toString(), Numbered(40));
}

TEST(LineList, DisplayRoleGivesTheWholeLineHoweverWideTheList) {
    CLineList list(nullptr);
    list.resize(60, 60);
    list.show();
    const QString longLine = QString(300, QLatin1Char('x')) + QStringLiteral(" end");
    AddSelected(list, longLine);
    const QModelIndex hovered = list.indexAt(QPoint(10, 2));
    ASSERT_TRUE(hovered.isValid());
    EXPECT_EQ(hovered.data(Qt::DisplayRole).toString(), longLine);
    EXPECT_FALSE(list.indexAt(QPoint(10, 50)).isValid()) << "below the last line";
}

TEST_F(MonitorTest, TheFormsListsKeepAFixedMostLinesEachUnderTheirControlNames) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    const struct {
        const char* name;
        CLineList* list;
        int maxLines;
    } lists[] = {{"eventLog", View().EventLog(), 100000},
                 {"voiceCommands", View().VoiceCommands(), 10000},
                 {"dictionary", View().VoiceDictionary(), 10}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.list->objectName(), l.name);
        EXPECT_EQ(l.list->MaxLines(), l.maxLines);
    }
}
