#pragma once
// The session report taken from the monitor's window, and where Save proposes to put it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class CKorvaDoc;
class QAbstractItemView;
class QWidget;

// Every line of a list as it shows it (each row's display text), whatever model holds them.
[[nodiscard]] QStringList ShownLines(const QAbstractItemView* list);

// The report of this moment: header from the document, lines from the form's lists.
[[nodiscard]] QByteArray SessionReportText(const CKorvaDoc& document, const QWidget& form);

// "Korvalis-YYYYMMDD-HHMMSS.txt" in the user's documents folder (home when there is none).
[[nodiscard]] QString ProposedReportPath();

// Asks where to save: the file chosen, or empty when the user cancelled. Tests replace the
// file dialog; an empty asker restores it. Returns the previous asker.
using SaveFileAsker = std::function<QString(QWidget* parent, const QString& proposedPath)>;
[[nodiscard]] QString AskReportPath(QWidget* parent, const QString& proposedPath);
SaveFileAsker SetSaveFileAsker(SaveFileAsker asker);

// "Korvalis-YYYYMMDD-HHMMSS.mcap" in the documents folder, and the question where to record
// (the same asker answers it in tests).
[[nodiscard]] QString ProposedRecordingPath();
[[nodiscard]] QString AskRecordingPath(QWidget* parent, const QString& proposedPath);
