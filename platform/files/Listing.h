#pragma once

#include "platform/files/FolderHandle.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

namespace platform {

// The most files a file list shows: its count is a 16-bit signed number, so a
// larger folder lists its first entries in order, up to this many.
constexpr int MaxListedFiles = 32767;

// A run renames at most this many files, so what the listing saw of each file
// (FolderHandle::listedLook) is kept only for folders of at most this many.
constexpr int MaxLookedFiles = 201;

// One entry of a folder: its exact bytes. The text shown for them is made
// when it is shown: a folder of tens of thousands of files would otherwise
// hold a second copy of every name.
struct FolderEntry {
    QByteArray name;

    QString display() const;
};

enum class EntryKind { Files, Folders };

// Steps of a listing under way, one per entry read, for whoever waits on it:
// a drive that keeps handing over entries is slow, not gone.
using LookProgress = std::atomic<unsigned>;

struct FolderListing {
    std::vector<FolderEntry> entries;
    int error = 0;
    // The folder that was read, open while the listing succeeded.
    FolderHandle folder;
};

// The visible (not dot-prefixed) entries of a folder of one kind: files are
// regular files and links to them, folders are folders and links to them. They
// come sorted by sortEntries, files up to MaxListedFiles. A folder that
// cannot be read to its end gives no entries at all and the error. Each entry
// read is a step of progress.
FolderListing listFolder(const QByteArray &folder, EntryKind kind,
                         LookProgress *progress = nullptr);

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
FolderContents listFolderContents(const QByteArray &folder, LookProgress *progress = nullptr);

} // namespace platform
