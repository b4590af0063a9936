#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace platform {

// What a file operation did: 0 when it succeeded, else the errno of the failure.
struct FsResult {
    int error = 0;
    bool ok() const { return error == 0; }
};

// Gives the file at oldPath the name newPath, atomically, and never replaces a
// file that already bears newPath. Where the file system cannot rename without
// replacing, a hard link and an unlink do it; where that is impossible too, the
// rename is refused with EOPNOTSUPP.
FsResult renameNoReplace(const QByteArray &oldPath, const QByteArray &newPath);

// The link-then-unlink way of renameNoReplace, on its own so that it can be
// exercised on file systems that support the atomic call.
FsResult renameByLink(const QByteArray &oldPath, const QByteArray &newPath);

// One entry of a folder: its exact bytes, and the text shown for them.
struct FolderEntry {
    QByteArray name;
    QString display;
};

enum class EntryKind { Files, Folders };

struct FolderListing {
    std::vector<FolderEntry> entries;
    int error = 0;
};

// The visible (not dot-prefixed) entries of a folder of one kind: files are
// regular files and links to them, folders are folders and links to them. They
// come sorted by sortEntries.
FolderListing listFolder(const QByteArray &folder, EntryKind kind);

// Locale-aware, case-insensitive order of the shown names; equal names keep
// the order of their bytes, so the result does not depend on readdir's order.
void sortEntries(std::vector<FolderEntry> &entries);

// 0 when the folder can be opened for reading, else the errno.
int folderOpenError(const QByteArray &folder);

// The current working folder, byte for byte; empty when it cannot be read.
QByteArray currentFolder();

} // namespace platform
