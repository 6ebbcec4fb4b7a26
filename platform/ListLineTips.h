#pragma once
// A list line wider than its box shows whole in a tooltip while the mouse rests on it.

class QAbstractItemView;

// Watches the list's viewport; the tip is the display text of the row under the mouse, read
// from whatever model the list shows. Lines that fit get no tip.
void ShowLongLinesAsTips(QAbstractItemView* list);
