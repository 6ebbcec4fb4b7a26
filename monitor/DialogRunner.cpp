/*
 * Runs modal dialogs through one replaceable function, falling back to exec() when none is set.
 */
#include "monitor/DialogRunner.h"

#include <QDialog>

namespace {

DialogRunner s_runner;

}  // namespace

int RunModal(QDialog& dialog) {
    if (s_runner) {
        return s_runner(dialog);
    }
    return dialog.exec();
}

// Returns the previous runner so that the caller can restore it; an empty one brings exec() back.
DialogRunner SetDialogRunner(DialogRunner runner) {
    DialogRunner previous = std::move(s_runner);
    s_runner = std::move(runner);
    return previous;
}
