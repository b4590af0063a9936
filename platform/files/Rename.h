#pragma once

#include "platform/files/FolderHandle.h"

#include <QByteArray>
#include <QString>

namespace platform {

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

} // namespace platform
