/*
 * Paints a push button in two passes: the style draws the button without a label, then the label
 * is drawn on top in a font shrunk to the available width. The text area and font are worked out
 * afresh from the current size, text and font, so there is no cached result to refresh.
 */
#include "platform/FitTextButton.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr int kBevelPixels = 2;  // the button's edge on each side
constexpr int kGapPixels = 1;    // between the edge and the text
constexpr qreal kSmallestPoints = 5.0;

}  // namespace

CFitTextButton::CFitTextButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

QRect CFitTextButton::TextRect() const {
    return rect().adjusted(kBevelPixels + kGapPixels, 0, -kBevelPixels - kGapPixels, 0);
}

QFont CFitTextButton::TextFont() const {
    QFont fitted = font();
    const int room = TextRect().width();
    // Goes down in half-point steps but not below the minimum: from 9 points the last size tried
    // is 5, used even if the text is still too wide. A font sized in pixels reports -1 points and
    // is left as it is.
    while (QFontMetrics(fitted).horizontalAdvance(text()) > room &&
           fitted.pointSizeF() - 0.5 >= kSmallestPoints) {
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    }
    return fitted;
}

void CFitTextButton::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString label = option.text;
    // Cleared so that the style does not draw the label as well, in its own font and area.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    painter.setFont(TextFont());
    QRect textRect = TextRect();
    // The style shifts only what it draws itself, so the pressed offset is added by hand to the
    // label.
    if (isDown()) {
        textRect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    painter.drawItemText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, option.palette,
                         isEnabled(), label, QPalette::ButtonText);
}
