#pragma once

#include "platform/files/Listing.h"

#include <QByteArray>

namespace platform {

// The folder the lists show first, with its contents.
struct StartFolder {
    QByteArray folder;
    FolderContents contents;
};

// The folder the program was started in (the home folder from a desktop),
// read at once for its sub-folders and files. One that cannot be opened, or
// does not answer in time, gives way to home, then to "/"; each look waits
// at most DriveAnswerLimit. home is the HOME of the environment.
StartFolder readStartFolder(const QByteArray &home);

// Begins readStartFolder on a thread of its own, so that a large start folder
// is read while the program loads and connects to the desktop. Called first
// thing in main(): the thread is left to itself, so a folder that never
// answers cannot hold the program's end.
void beginReadingStartFolder();

// The start folder that the reading begun above found, waiting for it (its
// looks are bounded, so the wait is); read now, on this thread's watch, when
// none was begun or it was taken already.
StartFolder takeStartFolder();

} // namespace platform
