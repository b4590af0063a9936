#pragma once

#include "core/RenameSettings.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Message.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

namespace core {

// One run renames at most this many files.
constexpr int NameTableSize = 201;

// The names a run is about to rename, all copied before the first rename.
using NameTable = std::array<QByteArray, NameTableSize>;

// folderPath + "/" + name: the file as it is listed.
QByteArray buildOldName(const QByteArray &folderPath, const QByteArray &name);

// folderPath + "/" + prefix + name: the file's new full path.
QByteArray BuildNewName(const QByteArray &folderPath, const RenameSettings &settings,
                        const QByteArray &name);

struct BatchOutcome {
    enum Kind {
        Finished,     // every listed file renamed
        NoFolder,     // no folder chosen yet: nothing renamed
        TooManyFiles, // more than NameTableSize listed: nothing renamed
        Failed,       // stopped at failedName; the files before it stay renamed
    };
    Kind kind = Finished;
    int listed = 0;
    int renamed = 0;
    QByteArray failedName; // the listed name at which the run stopped
    QByteArray newName;    // the name it was to take
    int error = 0;         // errno of the refused rename; 0 for a name with "/"
};

using Renamer = std::function<platform::FsResult(const QByteArray &, const QByteArray &)>;

// Renames the listed files (count of them, the i-th given by entryAt) of
// folderPath, in list order, by putting the prefix in front of each name.
// Never replaces a file; the first refused rename ends the run.
BatchOutcome renameListedFiles(int count, const std::function<QByteArray(int)> &entryAt,
                               const QByteArray &folderPath, const RenameSettings &settings,
                               NameTable &table, const Renamer &rename = platform::renameNoReplace);

// The message box that closes a run, after the beep.
platform::Message batchMessage(const BatchOutcome &outcome);

} // namespace core
