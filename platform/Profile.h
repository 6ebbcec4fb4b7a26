#pragma once
// The per-user profile: one text value per section and entry, kept by QSettings under the
// organisation "Mirrendel" and the program's profile name
// ($XDG_CONFIG_HOME/Mirrendel/<name>.conf on Linux).

#include <QString>

inline constexpr char kProfileOrganisation[] = "Mirrendel";

void SetProfileName(const QString& applicationName);

[[nodiscard]] QString ReadProfileString(const QString& section, const QString& entry,
                                        const QString& defaultValue = {});
void WriteProfileString(const QString& section, const QString& entry, const QString& value);
