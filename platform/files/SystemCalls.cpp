/*
 * Keeps the table of system calls that the file layer goes through; it starts as the real calls,
 * which realSystemCalls still gives after tests change the table.
 */
#include "platform/files/SystemCalls.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

int realRenameat2(int oldFd, const char *oldName, int newFd, const char *newName,
                  unsigned int flags)
{
    return ::renameat2(oldFd, oldName, newFd, newName, flags);
}

const SystemCalls realCalls{realRenameat2, ::linkat, ::unlinkat, ::readdir, nullptr, ::fsync};
SystemCalls calls = realCalls;

} // namespace

SystemCalls &systemCalls()
{
    return calls;
}

const SystemCalls &realSystemCalls()
{
    return realCalls;
}

} // namespace platform
