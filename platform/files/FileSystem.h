#pragma once

#include <QByteArray>
#include <QString>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

namespace platform {

// The most files a file list shows: its count is a 16-bit signed number, so a
// larger folder lists its first entries in order, up to this many.
constexpr int MaxListedFiles = 32767;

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

    // Whether path leads to this very folder now (same device and inode).
    bool isAt(const QByteArray &path) const;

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

// How a file operation ended.
enum class FsFailure {
    None,             // it succeeded
    Error,            // the system refused it with errno `error`
    ChangedMeanwhile, // another program replaced a name during a two-step rename
    StoppedAnswering, // the system said "no such file", yet the file is still there
    NoSafeRename,     // the file system can rename only by replacing
};

struct FsResult {
    FsFailure failure = FsFailure::None;
    int error = 0;      // the errno, for Error
    QString fileSystem; // for NoSafeRename: the drive's file system, as the system names it
    bool ok() const { return failure == FsFailure::None; }
    static FsResult fromErrno(int error)
    {
        return {error == 0 ? FsFailure::None : FsFailure::Error, error, {}};
    }
};

// Gives the file oldName of folder the name newName, and never replaces a
// file that already bears newName. Both are bare names in that folder. Where
// the file system lacks the no-replace rename, a hard link and an unlink do it
// in two steps (a crash between them leaves the file under both names); where
// neither works, the rename is refused (NoSafeRename).
FsResult renameNoReplace(const FolderHandle &folder, const QByteArray &oldName,
                         const QByteArray &newName);

// The two-step way of renameNoReplace, on its own so that it can be tried on
// file systems that have the one-step call. The old name is removed only while
// both names are still one and the same file; otherwise the new link goes (if
// it still is that file) and the result is ChangedMeanwhile.
FsResult renameByLink(const FolderHandle &folder, const QByteArray &oldName,
                      const QByteArray &newName);

// The file system of the drive that holds folder, as /proc/self/mountinfo
// names it (a FUSE subtype included, e.g. "fuse.fusefat"); for a bare FUSE
// type the mounted source follows in brackets.
QString fileSystemName(const FolderHandle &folder);

// The system calls of this file, in one place so that tests can make them
// fail as file systems do, or act between the two steps of renameByLink.
// Set only by tests; the defaults are the real calls.
struct SystemCalls {
    int (*renameat2)(int, const char *, int, const char *, unsigned int);
    int (*linkat)(int, const char *, int, const char *, int);
    int (*unlinkat)(int, const char *, int);
    dirent *(*readdir)(DIR *);
    // Called after the link and before the check that precedes the unlink.
    void (*afterLink)(int folderFd, const char *oldName, const char *newName);
};
SystemCalls &systemCalls();
const SystemCalls &realSystemCalls();

// One entry of a folder: its exact bytes, and the text shown for them.
struct FolderEntry {
    QByteArray name;
    QString display;
};

enum class EntryKind { Files, Folders };

struct FolderListing {
    std::vector<FolderEntry> entries;
    int error = 0;
    // The folder that was read, open while the listing succeeded.
    FolderHandle folder;
};

// The visible (not dot-prefixed) entries of a folder of one kind: files are
// regular files and links to them, folders are folders and links to them. They
// come sorted by sortEntries. A folder that cannot be read to its end gives no
// entries at all and the error.
FolderListing listFolder(const QByteArray &folder, EntryKind kind);

// Both kinds of a folder, as listFolder gives each.
struct FolderContents {
    std::vector<FolderEntry> files;
    std::vector<FolderEntry> folders;
    int error = 0;
    // The folder that was read, open while the listing succeeded.
    FolderHandle folder;

    // The listing of one kind; the folder handle goes with it.
    FolderListing take(EntryKind kind);
};

// listFolder of both kinds at once, from one reading of the folder: the start
// needs both, and a second reading of a large folder costs as much again.
FolderContents listFolderContents(const QByteArray &folder);

// Locale-aware, case-insensitive order of the shown names; equal names keep
// the order of their bytes, so the result does not depend on readdir's order.
void sortEntries(std::vector<FolderEntry> &entries);

// 0 when the folder can be opened for reading, else the errno.
int folderOpenError(const QByteArray &folder);

// The current working folder, byte for byte; empty when it cannot be read.
QByteArray currentFolder();

} // namespace platform
