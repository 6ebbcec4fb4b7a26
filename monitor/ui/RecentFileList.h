#pragma once
// The framework's list of up to four recently used documents, newest first, kept in the
// per-user profile (section "Recent File List", entries "File1" to "File4").

#include <QStringList>

class CRecentFileList {
public:
    explicit CRecentFileList(int size);

    void ReadList();
    void WriteList() const;

    // Puts path first, dropping an older mention of it and whatever falls off the end.
    void Add(const QString& path);
    void Remove(const QString& path);

    [[nodiscard]] const QStringList& Files() const { return m_files; }

private:
    int m_size;
    QStringList m_files;
};
