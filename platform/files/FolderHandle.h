#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace platform {

// An open folder, kept so that later calls reach the folder that was read,
// whatever its path leads to by then (a parent swapped for a link, the folder
// made anew, a drive unmounted over same-named files). Move-only; closes on
// destruction.
class FolderHandle {
public:
    FolderHandle() = default;
    // Opens the folder at path (following links); see error() when it fails.
    explicit FolderHandle(const QByteArray &path);
    ~FolderHandle();
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // 0, or the errno of the failed opening.
    int error() const { return m_error; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

    // A second handle on the same folder, as this one is (dup: the drive is
    // not asked); closed, with the errno, when none can be made.
    FolderHandle duplicate() const;

    // Where path leads now: 0 when to this very folder (same device and
    // inode), Elsewhere when to another folder or to nothing, else the errno
    // of a drive that could not tell (its connection lost, for one).
    static constexpr int Elsewhere = -1;
    int placeOf(const QByteArray &path) const;
    // Whether path leads to this very folder now.
    bool isAt(const QByteArray &path) const { return placeOf(path) == 0; }

    // Whether renames here were found to need the two-step way: the file
    // system lacks the one-call no-replace rename, so asking for it again for
    // every file would cost one more round trip to a FUSE server each time.
    // A fact learnt about the open folder, hence kept on a const handle.
    bool lacksNoReplace() const { return m_lacksNoReplace; }
    void noteLacksNoReplace() const { m_lacksNoReplace = true; }

private:
    int m_fd = -1;
    mutable bool m_lacksNoReplace = false;
    int m_error = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// 0 when the folder can be opened for reading, else the errno.
int folderOpenError(const QByteArray &folder);

// The current working folder, byte for byte; empty when it cannot be read.
QByteArray currentFolder();

} // namespace platform
