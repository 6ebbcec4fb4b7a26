#pragma once
// A Lumivor dialog under the offscreen platform with recorded message boxes, a simulator on a
// loopback address of its own, and helpers to hold the stop keys and answer modal dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "audio/RobotAudio.h"
#include "camtool/CameraConnection.h"
#include "camtool/LumivorDlg.h"
#include "platform/InputState.h"
#include "platform/Profile.h"
#include "tests/guisupport/MessageRecorder.h"
#include "tests/guisupport/StopKey.h"
#include "tests/support/TestSupport.h"

class LumivorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProfileName("Lumivor");
        SetMessageCaption("Lumivor");
        InputState::Install();
        RobotAudio::SetQueueLimit(RobotAudio::kPreviewQueueLimit);
        m_dir = MakeTempDir();
        ASSERT_FALSE(m_dir.empty());
        // Each test starts from no remembered choices, with a home (and videos folder) of its own.
        for (const char* entry :
             {"PictureKind", "ColorMode", "AspectRatio", "Audio", "AviFolder"}) {
            WriteProfileString("Settings", entry, "");
        }
        m_home = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(m_dir));
    }
    void TearDown() override {
        ReleaseStopKey();
        m_dialog.reset();  // its session closes the link
        qputenv("HOME", m_home);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    CLumivorDlg& Dialog() {
        if (!m_dialog) {
            m_dialog = std::make_unique<CLumivorDlg>();
            m_dialog->show();
        }
        return *m_dialog;
    }
    QLineEdit* Edit(const char* id) { return Dialog().findChild<QLineEdit*>(id); }
    template <typename T>
    T* Control(const char* id) {
        return Dialog().findChild<T*>(id);
    }

    // A simulator the dialog's address edits point at.
    void StartSim(SimOptions options = {}) {
        m_sim = StartSimOnUniqueAddress(options);
        ASSERT_TRUE(m_sim.Started());
        const char* ids[] = {"addressBox1", "addressBox2", "addressBox3", "addressBox4"};
        for (int i = 0; i < 4; ++i) {
            Edit(ids[i])->setText(QString::number(m_sim.address[static_cast<std::size_t>(i)]));
        }
    }
    [[nodiscard]] bool SimSaw(std::uint8_t command) const {
        for (const ReceivedCommand& r : m_sim->Received()) {
            if (r.command == command) {
                return true;
            }
        }
        return false;
    }

    // Escape held down, as the stop-key filter sees it.
    void HoldStopKey() { m_stopKey.Hold(); }
    void ReleaseStopKey() { m_stopKey.Release(); }
    // Holds Escape after `ms`, while a loop pumps events.
    void HoldStopKeyAfter(int ms) {
        QTimer::singleShot(ms, m_stopKey.Target(), [this] { HoldStopKey(); });
    }

    std::unique_ptr<CLumivorDlg> m_dialog;
    MessageRecorder m_messages;
    RunningSim m_sim;
    std::string m_dir;
    QByteArray m_home;
    StopKey m_stopKey;
};
