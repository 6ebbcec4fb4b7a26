#pragma once
// Static text whose tabs expand to stops every eight average characters, as a dialog's static
// text does (the colour legend beside the maps).

#include <QWidget>

class CLegendLabel : public QWidget {
    Q_OBJECT
public:
    CLegendLabel(const QString& text, QWidget* parent);

    [[nodiscard]] QString Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
