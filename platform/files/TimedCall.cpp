#include "platform/files/TimedCall.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

FolderListing listFolderInTime(const QByteArray &folder, EntryKind kind)
{
    if (auto listing =
            callWithin(DriveAnswerLimit, [folder, kind] { return listFolder(folder, kind); }))
        return std::move(*listing);
    FolderListing none;
    none.error = ETIMEDOUT;
    return none;
}

int folderOpenErrorInTime(const QByteArray &folder)
{
    return callWithin(DriveAnswerLimit, [folder] { return folderOpenError(folder); })
        .value_or(ETIMEDOUT);
}

QByteArray currentFolderInTime()
{
    return callWithin(DriveAnswerLimit, [] { return currentFolder(); }).value_or(QByteArray());
}

bool sameDeviceInTime(const QByteArray &a, const QByteArray &b)
{
    return callWithin(DriveAnswerLimit,
                      [a, b] {
                          struct stat sa {
                          }, sb{};
                          return ::stat(a.constData(), &sa) == 0 &&
                                 ::stat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev;
                      })
        .value_or(false);
}

} // namespace platform
