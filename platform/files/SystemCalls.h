#pragma once

#include <dirent.h>

namespace platform {

// The system calls of the file layer, in one place so that tests can make them
// fail as file systems do, or act between the two steps of renameByLink.
// Set only by tests; the defaults are the real calls.
struct SystemCalls {
    int (*renameat2)(int, const char *, int, const char *, unsigned int);
    int (*linkat)(int, const char *, int, const char *, int);
    int (*unlinkat)(int, const char *, int);
    dirent *(*readdir)(DIR *);
    // Called after the link and before the check that precedes the unlink.
    void (*afterLink)(int folderFd, const char *oldName, const char *newName);
    int (*fsync)(int);
};
SystemCalls &systemCalls();
const SystemCalls &realSystemCalls();

} // namespace platform
