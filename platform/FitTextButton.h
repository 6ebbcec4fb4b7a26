#pragma once
// A push button for tight dialog layouts: its text uses the whole face inside the bevel and,
// when even that is too narrow, is drawn in a smaller size of the font until it fits.

#include <QPushButton>

class CFitTextButton : public QPushButton {
public:
    CFitTextButton(const QString& text, QWidget* parent);

    // The room the text has, and the font it is drawn in.
    [[nodiscard]] QRect TextRect() const;
    [[nodiscard]] QFont TextFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
