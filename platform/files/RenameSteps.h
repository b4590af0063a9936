#pragma once

// The guarded steps of the two-step rename, for the code that settles what a
// run cut short left behind (AsideNames). Not for general use: each step
// assumes the caller has looked at the file as the rename does.

#include "platform/files/FolderHandle.h"

#include <QByteArray>

#include <optional>

namespace platform {

// What the drive says of name right now, past the caches of the kernel and of
// FUSE servers: 0, or the errno.
int lookAfresh(const FolderHandle &folder, const QByteArray &name, FileLook &look);

// Whether name and other are one file, on a drive whose numbers do not tell:
// a mark set on name (look is what a fresh look saw of it) shows under other
// only then. Nothing when no mark can be set.
std::optional<bool> sameFileByMark(const FolderHandle &folder, const QByteArray &name,
                                   const QByteArray &other, const FileLook &look);

// Gives the file under the hidden name aside the name it had, with a link
// (which never replaces), then removes the hidden name: 0, or the errno
// (EEXIST: the name is taken).
int giveNameBack(const FolderHandle &folder, const QByteArray &aside, const QByteArray &name);

struct GuardedRemoval {
    bool removed = false; // gone: removed here, or by another program meanwhile
    int error = 0;        // the errno, when a step failed
    QByteArray keptAs;    // when not removed: the name the file stays under
};

// Removes name when the file under it is still the one expected, the way the
// two-step rename removes an old name: moved to a name of the program's own,
// looked at there afresh (and, where numbers do not tell, marked to show it
// is one file with other), then removed, or else given its name back.
GuardedRemoval removeSecondName(const FolderHandle &folder, const QByteArray &name,
                                const FileLook &expected, bool byNumber, const QByteArray &other);

} // namespace platform
