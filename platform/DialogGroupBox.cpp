#include "platform/DialogGroupBox.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace {

constexpr int kTitleIndent = 6;   // pixels from the frame's left edge to the title's gap
constexpr int kTitlePadding = 2;  // pixels of gap either side of the title

}  // namespace

CDialogGroupBox::CDialogGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent) {}

QRect CDialogGroupBox::FrameRect() const {
    return rect().adjusted(0, fontMetrics().height() / 2, 0, 0);
}

QRect CDialogGroupBox::TitleRect() const {
    const int width = fontMetrics().horizontalAdvance(title()) + 2 * kTitlePadding;
    return {kTitleIndent, 0, width, fontMetrics().height()};
}

void CDialogGroupBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = FrameRect();
    frame.lineWidth = 1;
    frame.midLineWidth = 0;
    frame.features = QStyleOptionFrame::None;
    frame.frameShape = QFrame::StyledPanel;
    style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter, this);

    // The title breaks the top line, on the dialog's own background.
    const QRect titleRect = TitleRect();
    painter.fillRect(titleRect, palette().brush(backgroundRole()));
    style()->drawItemText(&painter, titleRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), title(), QPalette::WindowText);
}
