#pragma once
// A file written beside the one it creates or replaces, under a name of its own, and moved into
// place once it holds enough to keep (a recording's headers): a file being replaced keeps its
// content until then, and a failure removes only what was created. Only a regular file is
// replaced, or a link that leads to one (the link then names the new file); a folder, device,
// FIFO or socket, or a link to nothing, is refused.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/SystemErrorText.h"

class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement() { Abandon(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the new file beside path, open for writing, and returns its descriptor (the
    // caller closes it); -1 with Error() and Problem() set when path names something else than
    // a regular file, when a file is there and mayReplace is false, or when the folder takes no
    // file.
    [[nodiscard]] int Create(const std::string& path, bool mayReplace);
    // Gives the new file its name; false with Error() and Problem() set (the new file stays for
    // Abandon). Where nothing was there to replace, nothing that appeared since is replaced.
    [[nodiscard]] bool MoveIntoPlace();
    // Removes the new file unless it took its name.
    void Abandon();
    // A new file waits beside its name.
    [[nodiscard]] bool Pending() const { return !m_beside.empty(); }

    // The name the new file takes: the path given, or the file a link there leads to.
    [[nodiscard]] const std::string& Path() const { return m_path; }
    // Why Create or MoveIntoPlace failed: the system's error number (0 when the path names
    // something else than a regular file), and in words to be read mid-sentence ("no such
    // file or directory", "file exists", "is a directory", "not a regular file").
    [[nodiscard]] int Error() const { return m_error; }
    [[nodiscard]] const std::string& Problem() const { return m_problem; }

private:
    [[nodiscard]] bool FindTarget(const std::string& path, bool mayReplace);
    [[nodiscard]] int CreateBeside();
    [[nodiscard]] bool Refuse(int error) {
        m_error = error;
        m_problem = SystemErrorText(error);
        return false;
    }
    [[nodiscard]] bool RefuseNotAFile(std::string problem) {
        m_error = 0;
        m_problem = std::move(problem);
        return false;
    }

    std::string m_path;
    std::string m_beside;               // the new file's own name until it moves
    std::optional<mode_t> m_replacing;  // the mode of the regular file being replaced
    int m_error = 0;
    std::string m_problem;
};

inline constexpr char kNotARegularFile[] = "not a regular file";

inline int FileReplacement::Create(const std::string& path, bool mayReplace) {
    Abandon();
    m_error = 0;
    m_problem.clear();
    m_replacing.reset();
    if (!FindTarget(path, mayReplace)) {
        return -1;
    }
    const int fd = CreateBeside();
    if (fd >= 0 && m_replacing) {
        (void)::fchmod(fd, *m_replacing);  // the replaced file's permissions, where allowed
    }
    return fd;
}

inline bool FileReplacement::FindTarget(const std::string& path, bool mayReplace) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        m_path = path;
        return errno == ENOENT || Refuse(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr || ::stat(resolved, &info) != 0) {
            std::free(resolved);
            return RefuseNotAFile(kNotARegularFile);
        }
        m_path = resolved;
        std::free(resolved);
    } else {
        m_path = path;
    }
    if (S_ISDIR(info.st_mode)) {
        return RefuseNotAFile(SystemErrorText(EISDIR));
    }
    if (!S_ISREG(info.st_mode)) {
        return RefuseNotAFile(kNotARegularFile);
    }
    if (!mayReplace) {
        return Refuse(EEXIST);
    }
    m_replacing = info.st_mode & 07777;
    return true;
}

// A new file in the target's folder that no one else has (O_EXCL).
inline int FileReplacement::CreateBeside() {
    const std::size_t slash = m_path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    static std::atomic<unsigned> s_serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + "." + name + "." + std::to_string(::getpid()) + "." +
                                std::to_string(s_serial++) + ".part";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_beside = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) {
            (void)Refuse(errno);
            return -1;
        }
    }
    (void)Refuse(EEXIST);
    return -1;
}

inline bool FileReplacement::MoveIntoPlace() {
    if (m_beside.empty()) {
        return Refuse(ENOENT);
    }
    bool moved = false;
    struct stat info {};
    if (m_replacing) {
        // Checked again: the name may have been given to something else meanwhile.
        if (::lstat(m_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            return Refuse(EEXIST);
        }
        moved = ::rename(m_beside.c_str(), m_path.c_str()) == 0;
    } else if (::renameat2(AT_FDCWD, m_beside.c_str(), AT_FDCWD, m_path.c_str(),
                           RENAME_NOREPLACE) == 0) {
        moved = true;
    } else if (errno == EINVAL) {
        // A file system without the no-replace flag: the same question asked just before.
        if (::lstat(m_path.c_str(), &info) == 0) {
            return Refuse(EEXIST);
        }
        moved = errno == ENOENT && ::rename(m_beside.c_str(), m_path.c_str()) == 0;
    }
    if (!moved) {
        return Refuse(errno);
    }
    m_beside.clear();
    return true;
}

inline void FileReplacement::Abandon() {
    if (!m_beside.empty()) {
        (void)::unlink(m_beside.c_str());
        m_beside.clear();
    }
}
