#pragma once
// A Korvalis started for real against a simulator on a loopback address of its own, with its
// dialogs answered by code and its message boxes recorded.

#include <gtest/gtest.h>

#include <QColor>
#include <QDialog>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "frames/FrameBuffer.h"
#include "monitor/core/MonitorSession.h"
#include "monitor/core/SessionListener.h"
#include "monitor/ui/ConnectDlg.h"
#include "monitor/ui/DialogRunner.h"
#include "monitor/ui/KorvaDoc.h"
#include "monitor/ui/KorvaView.h"
#include "monitor/ui/KorvalisApp.h"
#include "monitor/ui/LineList.h"
#include "monitor/ui/MainFrame.h"
#include "tests/guisupport/MessageRecorder.h"
#include "tests/support/TestSupport.h"

class QListWidget;

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& lines, std::ostream* out) {
    *out << '{';
    for (const QString& line : lines) {
        *out << ' ';
        PrintTo(line, out);
    }
    *out << " }";
}
inline void PrintTo(const QColor& colour, std::ostream* out) {
    *out << "rgb(" << colour.red() << ", " << colour.green() << ", " << colour.blue() << ')';
}

// Every line of a list box, in order.
[[nodiscard]] QStringList LinesOf(const QListWidget* list);
[[nodiscard]] QStringList LinesOf(const CLineList* list);

// The command bytes the simulator received, in order.
[[nodiscard]] std::vector<std::uint8_t> CommandsOf(const std::vector<ReceivedCommand>& received);

// Answers every connection dialog: fill (if given) changes the controls, then "Connect..." is
// pressed; the dialog's result is returned. Other dialogs are accepted at once.
DialogRunner AcceptConnectDialog(std::function<void(CConnectDlg&)> fill = {});

// The last picture the session showed, caught beside the window while this lives.
class ShownPicture : private SessionListener {
public:
    explicit ShownPicture(MonitorSession& session) : m_session(session) {
        m_session.AddListener(this);
    }
    ~ShownPicture() override { m_session.RemoveListener(this); }
    ShownPicture(const ShownPicture&) = delete;
    ShownPicture& operator=(const ShownPicture&) = delete;

    // Null until a picture was shown.
    [[nodiscard]] const FrameBuffer* Last() const { return m_shown ? &m_last : nullptr; }

private:
    void PictureShown(const FrameBuffer& frame) override {
        m_last = frame;
        m_shown = true;
    }

    MonitorSession& m_session;
    FrameBuffer m_last{};
    bool m_shown = false;
};

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator with these options on a fresh loopback address.
    void StartSim(SimOptions options = {});
    // Starts Korvalis with the connection dialog pointed at the simulator (or at an address
    // where nothing listens when no simulator runs). True when the program started.
    bool StartMonitor();

    // Writes text as KORVADAT.INI in the current folder (a fresh one per test).
    void WriteVoiceNameFile(const std::string& text) const;

    [[nodiscard]] CKorvaDoc& Doc() const { return *m_app->Document(); }
    [[nodiscard]] CKorvaView& View() const { return *m_app->MainFrame()->View(); }
    [[nodiscard]] QString AddressText() const {
        return QString::fromStdString(DottedText(m_address));
    }

    MessageRecorder m_messages;
    RunningSim m_sim;
    std::array<std::uint8_t, 4> m_address{};
    std::unique_ptr<CKorvalisApp> m_app;

private:
    DialogRunner m_previousRunner;
    std::filesystem::path m_previousFolder;
    std::filesystem::path m_folder;
};
