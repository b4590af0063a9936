#pragma once

#include "platform/files/FolderHandle.h"

#include <QByteArray>
#include <QString>

#include <utility>

namespace platform {

// How a file operation ended.
enum class FsFailure {
    None,             // it succeeded
    Error,            // the system refused it with errno `error`
    ChangedMeanwhile, // another program replaced a name during a two-step rename
    StoppedAnswering, // the system said "no such file", yet the file is still there
    NoSafeRename,     // the file system can rename only by replacing
    NowAFolder,       // a folder stands under the listed file's name
    NotAsListed,      // another file stands under the listed name (FUSE, by its look)
    // The two steps were cut short by `error` (the connection lost, say): the
    // file may be left under a second name, `asideName` or the old one.
    SecondNameLeft,
    // Another program put its file under the old name meanwhile, and that name
    // was taken again before the file could have it back: the file is kept
    // under `asideName`.
    KeptAside,
};

struct FsResult {
    FsResult() = default;
    FsResult(FsFailure failure, int error, QString fileSystem = {}, QByteArray asideName = {})
        : failure(failure), error(error), fileSystem(std::move(fileSystem)),
          asideName(std::move(asideName))
    {
    }

    FsFailure failure = FsFailure::None;
    int error = 0;        // the errno, for Error and SecondNameLeft
    QString fileSystem;   // for NoSafeRename: the drive's file system, as the system names it
    QByteArray asideName; // for SecondNameLeft and KeptAside: the program's own name
    bool ok() const { return failure == FsFailure::None; }
    static FsResult fromErrno(int error)
    {
        return {error == 0 ? FsFailure::None : FsFailure::Error, error, {}};
    }
};

// Gives the file oldName of folder the name newName, and never replaces a
// file that already bears newName. Both are bare names in that folder. Where
// the file system lacks the no-replace rename, a hard link and the removal of
// the old name do it in two steps (a crash between them leaves the file under
// both names); where neither works, the rename is refused (NoSafeRename).
// A name that is now a folder, or (where the listing kept what it saw) another
// file than the listed one, is not renamed. A new name that is already a
// second name of the very file (left by a run cut short between the two
// steps, on a drive whose numbers tell) completes that rename.
FsResult renameNoReplace(const FolderHandle &folder, const QByteArray &oldName,
                         const QByteArray &newName);

// The two-step way of renameNoReplace, on its own so that it can be tried on
// file systems that have the one-step call. The old name is removed only when
// the drive, asked afresh, shows both names as the one file that was linked,
// and then only the file that was just seen: the old name is first moved to a
// name of the program's own, checked there, and removed, or given back. When
// another program changed either name, the new link goes (checked the same
// way) and the result is ChangedMeanwhile.
FsResult renameByLink(const FolderHandle &folder, const QByteArray &oldName,
                      const QByteArray &newName);

// Tells the name that the next rename in folder (by renameNoReplace or
// renameByLink) will rename. On a FUSE drive whose renames need a mark
// (sshfs), where every call waits for its server, the fresh look that rename
// begins with is then taken while the current one waits, and that rename
// takes it instead of asking anew. A rename that fails drops it, so that it
// serves no later run. Elsewhere it does nothing.
void lookAhead(const FolderHandle &folder, const QByteArray &name);

// The file system of the drive that holds folder, as /proc/self/mountinfo
// names it (a FUSE subtype included, e.g. "fuse.fusefat"); for a bare FUSE
// type the mounted source follows in brackets.
QString fileSystemName(const FolderHandle &folder);

// Whether error means that the drive's connection is gone (a FUSE server
// ended, a network cut), not anything about the file.
bool isConnectionLost(int error);

} // namespace platform
