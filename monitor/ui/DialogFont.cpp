/*
 * Asks for the family by name, with a style hint for choosing a substitute.
 */
#include "monitor/ui/DialogFont.h"

QFont DialogFont() {
    QFont font(QStringLiteral("Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
