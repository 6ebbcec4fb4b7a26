#include "monitor/ui/ElidingLabel.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QResizeEvent>

#include <cmath>

namespace {

constexpr int kLeastCharacters = 4;  // average characters: room for "…" and a little text

}  // namespace

CElidingLabel::CElidingLabel(bool stretches, QWidget* parent)
    : QLabel(parent), m_stretches(stretches) {
    setTextFormat(Qt::PlainText);
}

void CElidingLabel::SetFullText(const QString& text) {
    if (text == m_fullText) {
        return;
    }
    m_fullText = text;
    setToolTip(text);
    updateGeometry();
    // The field takes its new width at once, so that a longer text that fits is never shown
    // cut short, not even until the next layout pass.
    if (QWidget* bar = parentWidget(); bar != nullptr && bar->layout() != nullptr) {
        bar->layout()->activate();
    }
    ShowElided();
}

QSize CElidingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * kLeastCharacters + margins.left() + margins.right(),
            QLabel::minimumSizeHint().height()};
}

int CElidingLabel::FullTextWidth() const {
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_fullText)));
}

QSize CElidingLabel::sizeHint() const {
    if (m_stretches) {
        return minimumSizeHint();
    }
    const QMargins margins = contentsMargins();
    return {FullTextWidth() + margins.left() + margins.right(), QLabel::sizeHint().height()};
}

void CElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowElided();
}

void CElidingLabel::ShowElided() {
    // Measured as the hint measures, so that a field given its hint shows its text whole.
    const int room = contentsRect().width();
    setText(FullTextWidth() <= room ? m_fullText
                                    : fontMetrics().elidedText(m_fullText, Qt::ElideRight, room));
}
