#include "platform/AddressBoxes.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringList>

namespace {

void SetBoxText(QLineEdit* box, const QString& text) {
    const QSignalBlocker quiet(box);
    box->setText(text);
}

void MoveInto(QLineEdit* box) {
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

// The text of box `index` now holds one or more dots: spread it over the boxes.
void SpreadDottedText(const std::array<QLineEdit*, 4>& boxes, std::size_t index,
                      const QString& text) {
    QStringList parts = text.split('.');
    for (QString& part : parts) {
        part = part.trimmed();
    }
    // A complete address fills all four, whichever box it went into.
    const bool whole = parts.size() == 4 && !parts.contains(QString());
    const std::size_t first = whole ? 0 : index;
    std::size_t box = first;
    for (qsizetype i = 0; i < parts.size() && box < boxes.size(); ++i, ++box) {
        // An empty part (after a typed dot) leaves its box as it was.
        if (i == 0 || !parts[i].isEmpty()) {
            SetBoxText(boxes[box], parts[i]);
        }
    }
    // The cursor goes to the box after the last part, or stays in the last box.
    const std::size_t last =
        std::min(first + static_cast<std::size_t>(parts.size()) - 1, boxes.size() - 1);
    if (whole) {
        boxes[last]->setFocus(Qt::OtherFocusReason);
        boxes[last]->end(false);
    } else if (parts.last().isEmpty() && last != index) {
        MoveInto(boxes[last]);
    }
}

}  // namespace

void LinkAddressBoxes(const std::array<QLineEdit*, 4>& boxes) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        QObject::connect(boxes[i], &QLineEdit::textEdited, boxes[i],
                         [boxes, i](const QString& text) {
                             if (text.contains('.')) {
                                 SpreadDottedText(boxes, i, text);
                             }
                         });
    }
}
