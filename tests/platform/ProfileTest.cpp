// Guards the per-user profile: where it lives and that values survive a new QSettings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/Profile.h"

namespace {

// Stores one value through the profile functions and reads it back, then opens the settings file
// itself to check its place and its text.
TEST(Profile, WritesTheSettingsSectionUnderMirrendelInTheUsersConfigFolder) {
    SetProfileName("Profile Test");
    // Holds only while nothing is stored, so a file left by an earlier run would fail here; the
    // test removes its file at the end.
    EXPECT_EQ(ReadProfileString("Settings", "IPADDR", "none"), "none");
    WriteProfileString("Settings", "IPADDR", "192.168.0.7");
    EXPECT_EQ(ReadProfileString("Settings", "IPADDR"), "192.168.0.7");

    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    QFile file(config + "/Mirrendel/Profile Test.conf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[Settings]")) << text.constData();
    EXPECT_TRUE(text.contains("IPADDR=192.168.0.7")) << text.constData();
    file.remove();
}

}  // namespace
