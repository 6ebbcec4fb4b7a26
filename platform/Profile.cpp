/*
 * Reads and writes single text values through a QSettings object made anew for each call, so a
 * changed profile name applies from the next call on.
 */
#include "platform/Profile.h"

#include <QSettings>

namespace {

QString s_applicationName;

QString KeyOf(const QString& section, const QString& entry) {
    return section + '/' + entry;
}

}  // namespace

void SetProfileName(const QString& applicationName) {
    s_applicationName = applicationName;
}

QString ReadProfileString(const QString& section, const QString& entry,
                          const QString& defaultValue) {
    const QSettings settings(kProfileOrganisation, s_applicationName);
    return settings.value(KeyOf(section, entry), defaultValue).toString();
}

void WriteProfileString(const QString& section, const QString& entry, const QString& value) {
    QSettings settings(kProfileOrganisation, s_applicationName);
    settings.setValue(KeyOf(section, entry), value);
    // Writes the value out before returning, rather than at some later moment.
    settings.sync();
}
