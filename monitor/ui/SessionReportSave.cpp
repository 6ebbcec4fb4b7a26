/*
 * Collects the session's state and the lines shown in the form's lists into a report text, and
 * works out where a report or recording should go. The proposed paths combine a name made from the
 * local time with the documents folder. Both Ask functions try an installed asker first and open a
 * file dialog only without one. Nothing here writes a file; the caller gets text and paths.
 */
#include "monitor/ui/SessionReportSave.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QStandardPaths>

#include <ctime>

#include "KorvaBuildInfo.h"
#include "monitor/core/SessionReport.h"
#include "monitor/ui/AppHook.h"
#include "monitor/ui/KorvaDoc.h"

namespace {

const QString kAskerName = QStringLiteral("korvalisSaveFileAsker");

SaveFileAsker InstalledAsker() {
    return InstalledAppHook<SaveFileAsker>(kAskerName);
}

// Finds the list by object name among all descendants of the form. A name that matches nothing
// gives a null list, which ShownLines turns into no lines, so renaming a widget silently empties
// its report section.
std::vector<std::string> ListLinesOf(const QWidget& form, const char* listName) {
    std::vector<std::string> lines;
    const auto* list = form.findChild<const QAbstractItemView*>(QString::fromLatin1(listName));
    for (const QString& line : ShownLines(list)) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills a local struct instead of the buffer that localtime shares between
    // callers.
    localtime_r(&now, &local);
    return local;
}

QString AskWithFileDialog(QWidget* parent, const QString& proposedPath) {
    // The caller asks before replacing a file, in the program's own words.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), proposedPath,
                                        QStringLiteral("Text files (*.txt);;All Files (*)"),
                                        nullptr, QFileDialog::DontConfirmOverwrite);
}

}  // namespace

QStringList ShownLines(const QAbstractItemView* list) {
    QStringList lines;
    const QAbstractItemModel* model = list != nullptr ? list->model() : nullptr;
    if (model == nullptr) {
        return lines;
    }
    // Rows are counted below the view's root index, since a view may show only one branch of its
    // model.
    const QModelIndex root = list->rootIndex();
    const auto* listView = qobject_cast<const QListView*>(list);
    // A QListView can show a column other than the first; for other views column 0 is read.
    const int column = listView != nullptr ? listView->modelColumn() : 0;
    const int rows = model->rowCount(root);
    for (int row = 0; row < rows; ++row) {
        lines.append(model->index(row, column, root).data(Qt::DisplayRole).toString());
    }
    return lines;
}

QByteArray SessionReportText(const CKorvaDoc& document, const QWidget& form) {
    SessionReport report;
    const MonitorSession& session = document.Session();
    report.address = FormatDottedAddress(session.Options().address);
    report.connected = session.IsOpen();
    report.stickCode = session.StickCode();
    report.robotSoftware = session.SoftwareVersion();
    report.programVersion = korva::kVersion;
    report.when = LocalTimeNow();
    report.eventLog = ListLinesOf(form, "eventLog");
    report.voiceCommands = ListLinesOf(form, "voiceCommands");
    report.dictionary = ListLinesOf(form, "dictionary");
    report.moods = ListLinesOf(form, "moods");
    return QByteArray::fromStdString(FormatSessionReport(report));
}

namespace {

QString InDocumentsFolder(const std::string& name) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The standard location can name a folder that was never created, so its existence is checked
    // too.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(QString::fromStdString(name));
}

}  // namespace

QString ProposedReportPath() {
    return InDocumentsFolder(ProposedReportName(LocalTimeNow()));
}

QString ProposedRecordingPath() {
    return InDocumentsFolder(ProposedRecordingName(LocalTimeNow()));
}

QString AskRecordingPath(QWidget* parent, const QString& proposedPath) {
    if (const SaveFileAsker asker = InstalledAsker()) {
        return asker(parent, proposedPath);
    }
    // Unlike the report's dialog, this one keeps Qt's own question before an existing file is
    // chosen.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Record Session"), proposedPath,
                                        QStringLiteral("MCAP recordings (*.mcap);;All Files (*)"));
}

QString AskReportPath(QWidget* parent, const QString& proposedPath) {
    const SaveFileAsker asker = InstalledAsker();
    return asker ? asker(parent, proposedPath) : AskWithFileDialog(parent, proposedPath);
}

SaveFileAsker SetSaveFileAsker(SaveFileAsker asker) {
    // The previous asker is handed back so that a caller can reinstall it afterwards.
    return ReplaceAppHook(kAskerName, std::move(asker));
}
