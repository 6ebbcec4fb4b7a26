/*
 * Holds the paths in memory and copies them to and from numbered profile entries; Add and Remove
 * reach the profile only through WriteList.
 */
#include "monitor/ui/RecentFileList.h"

#include "platform/Profile.h"

namespace {

const QString kSection = QStringLiteral("Recent File List");

QString EntryOf(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}

}  // namespace

CRecentFileList::CRecentFileList(int size) : m_size(size) {}

void CRecentFileList::ReadList() {
    m_files.clear();
    for (int i = 0; i < m_size; ++i) {
        const QString path = ReadProfileString(kSection, EntryOf(i));
        // Empty entries are skipped, so File1 and File3 alone become a list of two.
        if (!path.isEmpty()) {
            m_files.append(path);
        }
    }
}

void CRecentFileList::WriteList() const {
    for (int i = 0; i < m_size; ++i) {
        // Writes every slot, so entries beyond a shortened list lose their old paths.
        WriteProfileString(kSection, EntryOf(i), i < m_files.size() ? m_files[i] : QString());
    }
}

void CRecentFileList::Add(const QString& path) {
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > m_size) {
        m_files.removeLast();
    }
}

void CRecentFileList::Remove(const QString& path) {
    m_files.removeAll(path);
}
