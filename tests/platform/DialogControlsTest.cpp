// Guards the dialog pieces both programs share: the four linked address boxes, group boxes
// with their titles on the frame, buttons whose text fits, and tooltips for long list lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <array>
#include <memory>

#include "platform/AddressBoxes.h"
#include "platform/DialogGroupBox.h"
#include "platform/FitTextButton.h"
#include "platform/ListLineTips.h"

namespace {

// Puts four edit boxes in a shown dialog, links them with LinkAddressBoxes, and drives them by key
// events as a user would. Keys go to the box that has the focus, so a dot that moves the focus
// also decides where the following digits land. The checks then read the four texts and the
// focused box. Like the other tests here, it needs a running QApplication before any widget is
// built.
class AddressBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dialog = std::make_unique<QWidget>();
        for (std::size_t i = 0; i < m_boxes.size(); ++i) {
            // The dialog is the parent and deletes the boxes, so the plain pointers in m_boxes are
            // valid only as long as m_dialog lives.
            m_boxes[i] = new QLineEdit(m_dialog.get());
            m_boxes[i]->move(static_cast<int>(i) * 40, 0);
            m_boxes[i]->setText(QString::number(i + 1));  // "1", "2", "3", "4"
        }
        LinkAddressBoxes(m_boxes);
        m_dialog->show();
        // A box gets the keyboard focus only in the active window; without this, focusWidget()
        // could be null when keys are sent.
        QApplication::setActiveWindow(m_dialog.get());
    }

    [[nodiscard]] QStringList Texts() const {
        QStringList texts;
        for (const QLineEdit* box : m_boxes) {
            texts.append(box->text());
        }
        return texts;
    }
    // Gives -1 when no box has the focus, which matches no expected index.
    [[nodiscard]] int FocusedBox() const {
        for (std::size_t i = 0; i < m_boxes.size(); ++i) {
            if (m_boxes[i]->hasFocus()) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Each key goes to whichever box has the focus at the time, as a user's keys would.
    static void Type(const char* keys) {
        // The focus is asked for anew for each key, because a dot may have moved it since the last
        // one.
        for (const char* key = keys; *key != '\0'; ++key) {
            QTest::keyClick(QApplication::focusWidget(), *key);
        }
    }
    void StartTypingIn(int box) {
        QLineEdit* edit = m_boxes[static_cast<std::size_t>(box)];
        edit->setFocus();
        // Focus set from code doesn't select the text, and without a selection the first key would
        // be added to the old number instead of replacing it.
        edit->selectAll();
    }

    std::unique_ptr<QWidget> m_dialog;
    std::array<QLineEdit*, 4> m_boxes{};
};

}  // namespace

// A dot ends the current box and never shows in its text. In the last case it is typed over the
// selected "3", which clears that box before the focus moves on.
TEST_F(AddressBoxesTest, TypingADotMovesOnToTheNextBoxWithItsTextSelected) {
    const struct {
        int box;
        const char* typed;
        QStringList texts;
        int focused;
    } cases[] = {
        {0, "192.", {"192", "2", "3", "4"}, 1},
        {0, "192.168.0.7", {"192", "168", "0", "7"}, 3},
        {1, "10.20", {"1", "10", "20", "4"}, 2},
        {3, "99.", {"1", "2", "3", "99"}, 3},  // no box after the last: the dot is dropped
        {2, ".", {"1", "2", "", "4"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        for (std::size_t i = 0; i < m_boxes.size(); ++i) {
            // The boxes are shared by all cases, so each starts again from 1, 2, 3, 4.
            m_boxes[i]->setText(QString::number(i + 1));
        }
        StartTypingIn(c.box);
        Type(c.typed);
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(FocusedBox(), c.focused);
    }
    // A typed dot selects the next box's text, so typing replaces it.
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        m_boxes[i]->setText(QString::number(i + 1));
    }
    StartTypingIn(0);
    Type("7.8");
    EXPECT_EQ(Texts(), (QStringList{"7", "8", "3", "4"}));
}

// A whole address fills from the first box wherever it is pasted, while a part fills from the
// focused box on: "172.16" in box 0 leaves "3" and "4" as they were.
TEST_F(AddressBoxesTest, PastingAWholeAddressFillsAllFourBoxes) {
    const struct {
        int box;
        const char* pasted;
        QStringList texts;
    } cases[] = {
        {0, "192.168.0.7", {"192", "168", "0", "7"}},
        {2, " 10.0.1.100 ", {"10", "0", "1", "100"}},  // any box, blanks trimmed
        {0, "172.16", {"172", "16", "3", "4"}},        // part of one: from this box on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        for (std::size_t i = 0; i < m_boxes.size(); ++i) {
            m_boxes[i]->setText(QString::number(i + 1));
        }
        StartTypingIn(c.box);
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
        EXPECT_EQ(Texts(), c.texts);
    }
}

TEST(DialogGroupBox, TitleSitsOnTheFrameLineAndControlsALineBelowAreInside) {
    QWidget dialog;
    auto* box = new CDialogGroupBox(QStringLiteral("Video Codec"), &dialog);
    box->setGeometry(10, 10, 160, 40);
    // Taken from the box's own font, so the checks hold for whatever font the platform gives. With
    // a line of 17 pixels, the frame's top is at 17 / 2 = 8 and a control at 17 is clear of it.
    const int lineHeight = box->fontMetrics().height();
    // The frame's top edge runs through the title's middle.
    EXPECT_EQ(box->FrameRect().top(), lineHeight / 2);
    EXPECT_LT(box->TitleRect().top(), box->FrameRect().top());
    EXPECT_GT(box->TitleRect().bottom(), box->FrameRect().top());
    // A control placed one text line below the box's top is clear of the frame.
    EXPECT_GT(lineHeight, box->FrameRect().top() + 1);

    dialog.resize(200, 80);
    const QImage drawn = box->grab().toImage();
    // The box has no children, so its centre shows plain background to compare the frame's pixels
    // with.
    const QColor background = drawn.pixelColor(box->width() / 2, box->height() / 2);
    EXPECT_NE(drawn.pixelColor(box->width() - 10, box->FrameRect().top()), background)
        << "the top line is drawn right of the title";
    EXPECT_NE(drawn.pixelColor(0, box->height() / 2), background) << "the left line";
}

// Asks the button for the font and the area it would draw with, and measures the text against
// them, so no pixels are compared. The widths are tight, but whether a text fits depends on the
// platform's font, so the last check applies only where the normal font is narrow enough.
TEST(FitTextButton, TextThatIsTooWideIsDrawnSmallerUntilItFits) {
    QWidget dialog;
    const struct {
        const char* text;
        int width;  // pixels
    } cases[] = {{"Out", 20}, {"omni", 29}, {"In", 20}, {"Clear", 33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CFitTextButton button(QString::fromUtf8(c.text), &dialog);
        button.resize(c.width, 17);
        const QFont font = button.TextFont();
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(button.text()), button.TextRect().width());
        // More than 4 pixels of the width must be kept off the text: a button 20 wide leaves it
        // fewer than 16.
        EXPECT_LT(button.TextRect().width(), c.width - 4);  // clear of the bevel
        if (QFontMetrics(button.font()).horizontalAdvance(button.text()) <=
            button.TextRect().width()) {
            EXPECT_EQ(font, button.font()) << "text that fits keeps the font";
        }
    }
}

TEST(ListLineTips, ALineCutByItsBoxShowsWholeInATooltipFromAnyModel) {
    QListView list;
    QStringListModel model(
        {QStringLiteral("short"),
         QStringLiteral(
             "VOICE  pitch=Very High position=[ Mid, R Front, Level ] sub=FAV:9 and more")});
    list.setModel(&model);
    list.resize(120, 80);
    ShowLongLinesAsTips(&list);
    list.show();
    // Waits until the list is really on screen, so its rows are laid out before their places are
    // asked for.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    // Sends the tooltip event by hand to the viewport, the widget that gets mouse and help events
    // in an item view, at the middle of the row. The old tip is hidden first so that it doesn't
    // pass for the new one.
    const auto tipAt = [&list](int row) {
        QToolTip::hideText();
        const QRect rowRect = list.visualRect(list.model()->index(row, 0));
        const QPoint at = rowRect.center();
        QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &help);
        return QToolTip::text();
    };
    EXPECT_EQ(tipAt(0), QString());  // it fits: no tip (first, as a hidden tip keeps its text)
    EXPECT_EQ(tipAt(1), model.stringList()[1]);
    // Row 0 had no tip before. Changing the model after the list was set up shows that the text is
    // looked up when the tip is asked for, not stored beforehand.
    model.setStringList({QStringLiteral("now the first line is much much longer than its box")});
    EXPECT_EQ(tipAt(0), model.stringList()[0]);
}
