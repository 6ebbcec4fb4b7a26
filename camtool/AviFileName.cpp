/*
 * Picks a folder and an unused time-stamped name for a new recording, touching the disk only to
 * create the videos folder.
 */
#include "camtool/AviFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DefaultVideoFolder() {
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QDir().mkpath(videos)) {
        return videos;
    }
    return QDir::homePath();
}

QString TimeStampedAviName(const QString& folder, const QDateTime& when) {
    const QString stem = QDir(folder).filePath("Lumivor-" + when.toString("yyyyMMdd-HHmmss"));
    QString name = stem + ".avi";
    // Each try starts again from stem, so suffixes never pile up as "-2-3".
    for (int n = 2; QFileInfo::exists(name); ++n) {
        name = stem + "-" + QString::number(n) + ".avi";
    }
    return QDir::toNativeSeparators(name);
}
