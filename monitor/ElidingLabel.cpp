/*
 * A label that keeps its full text and shows as much as fits, cut with an ellipsis and repeated
 * whole in the tooltip. The cut is made again whenever the text or the size changes.
 */
#include "monitor/ElidingLabel.h"

#include <QResizeEvent>

namespace {

constexpr int kLeastCharacters = 4;  // average characters: room for "…" and a little text

}  // namespace

CElidingLabel::CElidingLabel(bool stretches, QWidget* parent)
    : QLabel(parent), m_stretches(stretches) {
    // Keeps text that looks like markup from being rendered as rich text.
    setTextFormat(Qt::PlainText);
}

void CElidingLabel::SetFullText(const QString& text) {
    m_fullText = text;
    setToolTip(text);
    ShowElided();
    // The size hint depends on the full text, so the layout must ask again.
    updateGeometry();
}

QSize CElidingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * kLeastCharacters + margins.left() + margins.right(),
            QLabel::minimumSizeHint().height()};
}

// Measured from the full text, not the shown one; otherwise a label once cut would keep asking for
// the cut width. A stretching label asks only for its minimum.
QSize CElidingLabel::sizeHint() const {
    if (m_stretches) {
        return minimumSizeHint();
    }
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_fullText) + margins.left() + margins.right(),
            QLabel::sizeHint().height()};
}

void CElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowElided();
}

void CElidingLabel::ShowElided() {
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, contentsRect().width()));
}
