#pragma once
// A dimming veil with a short text over a picture panel, shown while the connection is lost.
// It sits on the panel as a child and follows its size, so the panel's own drawing is untouched.

#include <QString>
#include <QWidget>

class CPanelShade : public QWidget {
    Q_OBJECT
public:
    CPanelShade(QWidget* panel, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
