#pragma once
// Runs the monitor's modal dialogs. Tests install a runner that fills a dialog and answers it,
// so nothing waits for a user.

#include <functional>

class QDialog;

using DialogRunner = std::function<int(QDialog& dialog)>;

// Shows the dialog modally and returns its result (QDialog::Accepted or Rejected).
int RunModal(QDialog& dialog);

// Replaces the modal run; an empty runner restores it. Returns the previous runner.
DialogRunner SetDialogRunner(DialogRunner runner);
