// Guards the robot address both programs remember: its profile entry, its default, and what a
// hand-edited entry gives.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/Profile.h"
#include "platform/RobotAddressStore.h"

namespace {

// Saves and loads a robot address as dotted text in a profile used by these tests alone. SetUp
// names the profile before anything is read and deletes its file, so each test starts with nothing
// stored. Loading gives the stored address, or else the caller's fallback, or the built-in default
// when the caller names none.
class RobotAddressStore : public ::testing::Test {
protected:
    void SetUp() override {
        SetProfileName("Robot Address Store Test");
        m_file.setFileName(qEnvironmentVariable("XDG_CONFIG_HOME") +
                           "/Mirrendel/Robot Address Store Test.conf");
        m_file.remove();
    }
    // QFile closes an open file before removing it, so a test may leave it open.
    void TearDown() override { m_file.remove(); }

    QFile m_file;
};

TEST_F(RobotAddressStore, NothingStoredGivesTheDefaultOrTheCallersFallback) {
    EXPECT_EQ(LoadRobotAddress(), (RobotAddress{10, 0, 1, 100}));
    EXPECT_EQ(LoadRobotAddress({127, 0, 0, 1}), (RobotAddress{127, 0, 0, 1}));
}

TEST_F(RobotAddressStore, SavedAddressIsDottedTextInSettingsIpaddrAndLoadsBack) {
    SaveRobotAddress({192, 168, 0, 7});
    EXPECT_EQ(LoadRobotAddress(), (RobotAddress{192, 168, 0, 7}));

    ASSERT_TRUE(m_file.open(QIODevice::ReadOnly));
    const QByteArray text = m_file.readAll();
    EXPECT_TRUE(text.contains("[Settings]\nIPADDR=192.168.0.7")) << text.constData();
}

TEST_F(RobotAddressStore, HandEditedEntryIsReadLenientlyAndNonsenseFallsBack) {
    // Spaces and trailing words are tolerated, but four numbers are needed: three give the
    // fallback, as does an empty entry.
    const struct {
        const char* stored;
        RobotAddress loaded;
    } cases[] = {
        {" 10. 0.1.7 robot", {10, 0, 1, 7}},
        {"robot", {1, 2, 3, 4}},
        {"10.0.1", {1, 2, 3, 4}},
        {"", {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteProfileString("Settings", "IPADDR", c.stored);
        // This fallback differs from the built-in default, so a match shows that the caller's was
        // used.
        EXPECT_EQ(LoadRobotAddress({1, 2, 3, 4}), c.loaded);
    }
}

}  // namespace
