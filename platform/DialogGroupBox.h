#pragma once
// A group box drawn as dialogs draw one: the frame's top line runs through the middle of the
// title, so controls placed a line below the box's top stand inside the frame, clear of it.

#include <QGroupBox>

class CDialogGroupBox : public QGroupBox {
public:
    CDialogGroupBox(const QString& title, QWidget* parent);

    // The frame, in the box's own coordinates: its top edge is the title's middle.
    [[nodiscard]] QRect FrameRect() const;
    // Where the title is drawn over the frame line.
    [[nodiscard]] QRect TitleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
