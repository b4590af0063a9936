#include "platform/files/TimedCall.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {

// A listing by list, or none with ETIMEDOUT when it has not answered.
template <class F> auto listInTime(F list)
{
    if (auto listing = callWithin(DriveAnswerLimit, std::move(list)))
        return std::move(*listing);
    decltype(list()) none;
    none.error = ETIMEDOUT;
    return none;
}

} // namespace

FolderListing listFolderInTime(const QByteArray &folder, EntryKind kind)
{
    return listInTime([folder, kind] { return listFolder(folder, kind); });
}

FolderContents listFolderContentsInTime(const QByteArray &folder)
{
    return listInTime([folder] { return listFolderContents(folder); });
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
