#pragma once
// The font of the monitor's dialogs and form: an 8 point sans serif, the size the dialog-unit
// layouts were drawn for.

#include <QFont>

[[nodiscard]] QFont DialogFont();
