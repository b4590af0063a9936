#pragma once

#include "core/RenameSettings.h"
#include "platform/files/AsideNames.h"
#include "platform/files/Listing.h"
#include "platform/files/Message.h"
#include "platform/files/Rename.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace core {

// One run renames at most this many files.
constexpr int NameTableSize = 201;
// What the listing saw of each file is kept for every folder a run renames.
static_assert(NameTableSize <= platform::MaxLookedFiles);

// The names a run is about to rename, all copied before the first rename.
using NameTable = std::array<QByteArray, NameTableSize>;

// The prefix as the bytes of a file name: the name text, the letter and the
// digit, joined.
QByteArray prefixBytes(const RenameSettings &settings);

// prefix + name: the file's new name in its folder (prefix from prefixBytes,
// made once for a whole run).
QByteArray BuildNewName(const QByteArray &prefix, const QByteArray &name);

struct BatchOutcome {
    enum Kind {
        Finished,      // every listed file renamed
        FolderChanged, // the path no longer leads to the listed folder: nothing renamed
        TooManyFiles,  // more than NameTableSize listed: nothing renamed
        FolderUnread,  // the listed folder could not be read or checked: nothing renamed
        Failed,        // stopped at failedName; the files before it stay renamed
    };
    Kind kind = Finished;
    int listed = 0;
    int renamed = 0;
    QByteArray folderPath;     // the path of the listed folder
    QByteArray failedName;     // the listed name at which the run stopped
    QByteArray newName;        // the name it was to take
    platform::FsResult result; // why; no failure for a refused character
    int refused = -1;          // the character of the prefix refused before any rename, or -1
    int folderError = 0;       // FolderUnread: the errno
    // Hidden names of the program's own, left by a run cut short, that the
    // run found before its first rename and kept (see asideMessage).
    std::vector<platform::KeptAsideName> keptAside;
    // Files hidden by a run cut short that the run gave their names back.
    std::vector<platform::KeptAsideName> givenBack;
    // Finished or Failed after renames: the errno of the sync of the folder
    // that failed, so the renames may not be on the device yet; 0 when they
    // are, or when the drive cannot sync a folder.
    int syncError = 0;
};

using Renamer = std::function<platform::FsResult(const platform::FolderHandle &, const QByteArray &,
                                                 const QByteArray &)>;

// The first character of the prefix that no file name may hold, or -1: a
// "/" would move the files into another folder, a NUL would cut the name
// short, and a control character (a pasted line break, tab or ESC) makes a
// name that no one meant, that no list shows on one line and that breaks
// the programs reading the folder.
int refusedCharacter(const QString &prefix);

// Renames the listed files (count of them, the i-th given by entryAt) of the
// listed folder, in list order, by putting the prefix in front of each name.
// Every rename is made in folder, the handle taken when the files were
// listed; folderPath is where that folder was. When folderPath no longer
// leads to it, or its drive cannot say so (gone, or no answer within the
// limit of every look at a drive), nothing is renamed. Before the first
// rename, the hidden names an earlier run cut short left in the folder are
// settled (platform::settleAsideNames). Never replaces a file; the first
// refused rename ends the run, and a prefix with a refused character ends it
// at the first file. Once a rename has been made, the run (finished or
// stopped) returns only after the folder has been synced, so that what its
// message tells is what the device holds.
BatchOutcome renameListedFiles(int count, const std::function<QByteArray(int)> &entryAt,
                               const platform::FolderHandle &folder, const QByteArray &folderPath,
                               const RenameSettings &settings, NameTable &table,
                               const Renamer &rename = platform::renameNoReplace);

// The run over a folder whose listing failed (error): a list cut short or
// empty for that reason is not the folder's files, so nothing is renamed.
BatchOutcome unreadFolder(const QByteArray &folderPath, int error);

// The message box that closes a run, after the beep.
platform::Message batchMessage(const BatchOutcome &outcome);

} // namespace core
