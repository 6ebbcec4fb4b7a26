/*
 * Gives each monitor test a fresh profile, an empty current folder and a loopback address, and
 * starts the application with its dialogs answered by code. A test that needs a robot calls
 * StartSim before StartMonitor, because StartSim replaces m_address and StartMonitor types that
 * address into the connection dialog. The dialog runner is global state: SetUp keeps the previous
 * one and TearDown puts it back.
 */
#include "tests/monitor/MonitorFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSettings>

#include <fstream>

#include "monitor/ui/LineList.h"
#include "platform/Profile.h"

QStringList LinesOf(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) {
        lines.append(list->item(i)->text());
    }
    return lines;
}

QStringList LinesOf(const CLineList* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) {
        lines.append(list->LineAt(i));
    }
    return lines;
}

std::vector<std::uint8_t> CommandsOf(const std::vector<ReceivedCommand>& received) {
    std::vector<std::uint8_t> commands;
    for (const ReceivedCommand& command : received) {
        commands.push_back(command.command);
    }
    return commands;
}

// The runner is called after this function has returned, so it holds its own copy of fill. An
// empty fill accepts the dialog as it stands.
DialogRunner AcceptConnectDialog(std::function<void(CConnectDlg&)> fill) {
    return [fill](QDialog& dialog) {
        if (auto* connectDialog = qobject_cast<CConnectDlg*>(&dialog)) {
            if (fill) {
                fill(*connectDialog);
            }
            connectDialog->accept();
            return connectDialog->result();
        }
        return static_cast<int>(QDialog::Accepted);
    };
}

void MonitorTest::SetUp() {
    // Each test starts as a first run, in an empty folder of its own.
    SetProfileName(QString::fromUtf8(kKorvalisTitle));
    QSettings(kProfileOrganisation, QString::fromUtf8(kKorvalisTitle)).clear();
    m_previousFolder = std::filesystem::current_path();
    m_folder = MakeTempDir();
    ASSERT_FALSE(m_folder.empty());
    std::filesystem::current_path(m_folder);
    m_address = UniqueLoopbackAddress();
    m_previousRunner = SetDialogRunner({});
}

void MonitorTest::TearDown() {
    // The application goes first, while its runner and folder are still there. The current folder
    // is then left before it is removed, and the error code keeps a failed removal from throwing.
    m_app.reset();
    SetDialogRunner(std::move(m_previousRunner));
    std::filesystem::current_path(m_previousFolder);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void MonitorTest::StartSim(SimOptions options) {
    m_sim = StartSimOnUniqueAddress(std::move(options));
    // A failed ASSERT returns from this function alone; the calling test goes on.
    ASSERT_TRUE(m_sim.Started());
    m_address = m_sim.address;
}

bool MonitorTest::StartMonitor() {
    const auto address = m_address;
    SetDialogRunner(AcceptConnectDialog([address](CConnectDlg& dialog) {
        for (int i = 0; i < 4; ++i) {
            dialog.AddressEdit(i)->setText(QString::number(address[static_cast<std::size_t>(i)]));
        }
    }));
    m_app = std::make_unique<CKorvalisApp>();
    return m_app->InitInstance({});
}

void MonitorTest::WriteVoiceNameFile(const std::string& text) const {
    std::ofstream(m_folder / "KORVADAT.INI") << text;
}
