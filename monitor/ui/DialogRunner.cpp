/*
 * Passes a dialog to the runner installed on the application, or to QDialog::exec when there is
 * none.
 */
#include "monitor/ui/DialogRunner.h"

#include <QDialog>

#include "monitor/ui/AppHook.h"

namespace {

const QString kRunnerName = QStringLiteral("korvalisDialogRunner");

}  // namespace

int RunModal(QDialog& dialog) {
    // An empty std::function tests false, so a removed runner counts as none.
    if (const DialogRunner runner = InstalledAppHook<DialogRunner>(kRunnerName)) {
        return runner(dialog);
    }
    return dialog.exec();
}

DialogRunner SetDialogRunner(DialogRunner runner) {
    return ReplaceAppHook(kRunnerName, std::move(runner));
}
