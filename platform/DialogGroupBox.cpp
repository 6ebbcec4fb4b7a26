#include "platform/DialogGroupBox.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyle>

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
    // An etched line, drawn here: styles put their own group frame below the title instead.
    qDrawShadeRect(&painter, FrameRect(), palette(), true, 1, 0);

    // The title breaks the top line, on the dialog's own background.
    const QRect titleRect = TitleRect();
    painter.fillRect(titleRect, palette().brush(backgroundRole()));
    style()->drawItemText(&painter, titleRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), title(), QPalette::WindowText);
}
