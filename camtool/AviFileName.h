#pragma once
// Where a new recording goes when the user has not named one: a time-stamped file in the
// user's videos folder (or the folder last recorded into).

#include <QDateTime>
#include <QString>

// The user's videos folder, made if missing; the home folder when it cannot be.
[[nodiscard]] QString DefaultVideoFolder();

// "<folder>/Lumivor-YYYYMMDD-HHMMSS.avi", with "-2", "-3", ... before the extension while a file
// of that name exists.
[[nodiscard]] QString TimeStampedAviName(const QString& folder, const QDateTime& when);
