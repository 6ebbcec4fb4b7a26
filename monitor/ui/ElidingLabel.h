#pragma once
// A status-bar field: a text longer than its room ends in "…" and shows whole in the tooltip,
// so that no text widens the window.

#include <QLabel>

class CElidingLabel : public QLabel {
    Q_OBJECT
public:
    // stretches: the field takes the room left over; its hint then ignores its text.
    CElidingLabel(bool stretches, QWidget* parent);

    void SetFullText(const QString& text);
    [[nodiscard]] const QString& FullText() const { return m_fullText; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowElided();
    [[nodiscard]] int FullTextWidth() const;  // pixels, rounded up

    QString m_fullText;
    bool m_stretches;
};
