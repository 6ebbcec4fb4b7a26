/*
 * Keeps the robot's address as dotted text in the profile, so SetProfileName must run before
 * either call.
 */
#include "platform/RobotAddressStore.h"

#include <QString>

#include "platform/Profile.h"

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kEntry = QStringLiteral("IPADDR");

}  // namespace

RobotAddress LoadRobotAddress(const RobotAddress& fallback) {
    RobotAddress stored{};
    // stored is returned only after a successful parse, so a partly filled address never gets out.
    if (ParseDottedAddress(ReadProfileString(kSection, kEntry).toStdString(), stored)) {
        return stored;
    }
    return fallback;
}

void SaveRobotAddress(const RobotAddress& address) {
    WriteProfileString(kSection, kEntry, QString::fromStdString(FormatDottedAddress(address)));
}
