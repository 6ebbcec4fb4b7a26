#pragma once
// The main window's scroll area around the form: its size hint is the whole form, so the
// window asks for all of it, and it scrolls whatever part the screen leaves out.

#include <QScrollArea>

class CFormScroller : public QScrollArea {
    Q_OBJECT
public:
    explicit CFormScroller(QWidget* form, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
