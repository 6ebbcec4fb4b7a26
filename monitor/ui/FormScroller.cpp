#include "monitor/ui/FormScroller.h"

#include <QEvent>

CFormScroller::CFormScroller(QWidget* form, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("formScroller"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);  // the form keeps the size of its zoom
    setWidget(form);
    form->installEventFilter(this);
}

// QScrollArea bounds its hint to a few dozen lines of text; the form's size is what counts.
QSize CFormScroller::sizeHint() const {
    const int frame = 2 * frameWidth();
    return widget() != nullptr ? widget()->size() + QSize(frame, frame) : QSize(frame, frame);
}

bool CFormScroller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::Resize) {
        updateGeometry();  // a zoomed form changes the window's hint
    }
    return QScrollArea::eventFilter(watched, event);
}
