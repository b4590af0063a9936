#pragma once

#include "platform/files/FolderHandle.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace platform {

// The most files a file list shows: its count is a 16-bit signed number, so a
// larger folder lists its first entries in order, up to this many.
constexpr int MaxListedFiles = 32767;

// One entry of a folder: its exact bytes. The text shown for them is made
// when it is shown: a folder of tens of thousands of files would otherwise
// hold a second copy of every name.
struct FolderEntry {
    QByteArray name;

    QString display() const;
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
// come sorted by sortEntries, files up to MaxListedFiles. A folder that
// cannot be read to its end gives no entries at all and the error.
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

} // namespace platform
