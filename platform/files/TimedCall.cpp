/*
 * Bounds each look at a drive by DriveAnswerLimit through callWithin and keeps count, per mount
 * point, of the given-up looks still blocked there, so that callWithin can refuse new looks on
 * that drive until they return. Mount points come from this process's mount table, which asks no
 * drive. The windows' thread can also be given a function to run while it waits. The exported
 * looks wrap listing, opening, stat and place checks, turning no answer into ETIMEDOUT, an empty
 * result or false.
 */
#include "platform/files/TimedCall.h"

#include "platform/files/NativeName.h"

#include <QCoreApplication>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <libmount.h>
#include <sys/stat.h>

#include <atomic>
#include <map>

namespace platform {

namespace detail {

namespace {

// Guards waits, which both the waiting thread and a late look's own thread (through noteAnswered)
// change.
std::mutex waitsMutex;
// Mount point -> how many given-up looks still wait there.
std::map<QByteArray, int> waits;

// For example, "/mnt" holds "/mnt" and "/mnt/a" but not "/mnt2", and "/" holds every absolute
// path; path.at is reached only when path is longer than mountPoint.
bool holds(const QByteArray &mountPoint, const QByteArray &path)
{
    return path == mountPoint || (path.startsWith(mountPoint) &&
                                  (mountPoint.endsWith('/') || path.at(mountPoint.size()) == '/'));
}

// The mount point of each path: the longest one in this process's mount table
// that holds it. A path that is not absolute has none.
QByteArrayList mountPointsOf(const QByteArrayList &paths)
{
    QByteArrayList mountPoints;
    // When the table cannot be read, the loop below never runs and each absolute path counts as
    // lying under "/".
    libmnt_table *table = ::mnt_new_table_from_file("/proc/self/mountinfo");
    for (const QByteArray &given : paths) {
        if (!given.startsWith('/'))
            continue;
        const QByteArray path = normalizedPath(given);
        // Only a longer target that holds the path replaces best, so the longest mount point wins.
        QByteArray best = "/";
        libmnt_iter *it = ::mnt_new_iter(MNT_ITER_FORWARD);
        libmnt_fs *fs = nullptr;
        while (table && it && ::mnt_table_next_fs(table, it, &fs) == 0) {
            const char *target = ::mnt_fs_get_target(fs);
            if (target && std::strlen(target) > std::size_t(best.size()) && holds(target, path))
                best = target;
        }
        ::mnt_free_iter(it);
        // Duplicates are dropped, so one look counts once per drive even when several of its paths
        // share it.
        if (!mountPoints.contains(best))
            mountPoints.append(best);
    }
    ::mnt_unref_table(table);
    return mountPoints;
}

} // namespace

// The mutex is released while the mount table is read, so other threads are not held by that read.
bool driveIsWaitedOn(const QByteArrayList &paths)
{
    {
        const std::lock_guard lock(waitsMutex);
        if (waits.empty())
            return false; // the usual case: no mount table to read
    }
    const QByteArrayList mountPoints = mountPointsOf(paths);
    const std::lock_guard lock(waitsMutex);
    for (const QByteArray &mountPoint : mountPoints)
        if (waits.count(mountPoint))
            return true;
    return false;
}

// The returned list is what the look hands back to noteAnswered, so each count taken is given back
// even if the mount table changes meanwhile.
QByteArrayList noteWaitingOn(const QByteArrayList &paths)
{
    const QByteArrayList mountPoints = mountPointsOf(paths);
    const std::lock_guard lock(waitsMutex);
    for (const QByteArray &mountPoint : mountPoints)
        ++waits[mountPoint];
    return mountPoints;
}

void noteAnswered(const QByteArrayList &drives)
{
    const std::lock_guard lock(waitsMutex);
    for (const QByteArray &mountPoint : drives) {
        const auto found = waits.find(mountPoint);
        // Erasing at zero keeps waits empty when nothing waits, which driveIsWaitedOn's shortcut
        // relies on.
        if (found != waits.end() && --found->second == 0)
            waits.erase(found);
    }
}

namespace {
std::atomic<void (*)()> whileWaiting{nullptr};
} // namespace

void (*whileWaitingHere())()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // No application yet, or another thread: waits only block.
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    return whileWaiting.load();
}

} // namespace detail

void setWhileWaiting(void (*answer)())
{
    detail::whileWaiting = answer;
}

namespace {

// A listing by list, or none with ETIMEDOUT when it has not answered.
template <class F> auto listInTime(const QByteArray &folder, F list)
{
    if (auto listing = callWithin(DriveAnswerLimit, std::move(list), {folder}))
        return std::move(*listing);
    // A default result of list's own type, marked as timed out.
    decltype(list(std::declval<LookProgress &>())) none;
    none.error = ETIMEDOUT;
    return none;
}

} // namespace

FolderListing listFolderInTime(const QByteArray &folder, EntryKind kind)
{
    return listInTime(folder, [folder, kind](LookProgress &progress) {
        return listFolder(folder, kind, &progress);
    });
}

FolderContents listFolderContentsInTime(const QByteArray &folder)
{
    return listInTime(
        folder, [folder](LookProgress &progress) { return listFolderContents(folder, &progress); });
}

int folderOpenErrorInTime(const QByteArray &folder)
{
    return callWithin(DriveAnswerLimit, [folder] { return folderOpenError(folder); }, {folder})
        .value_or(ETIMEDOUT);
}

QByteArray currentFolderInTime()
{
    // No paths are passed, so this look is started even while some drive is waited on.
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
                      },
                      {a, b})
        .value_or(false);
}

int folderPlaceInTime(const FolderHandle &folder, const QByteArray &path)
{
    // The look owns a handle of its own on the folder: the caller's may be
    // gone by the time a drive that did not answer answers at last.
    FolderHandle own = folder.duplicate();
    // A folder that is open but cannot be duplicated gives the duplicate's errno without starting
    // a look.
    if (folder.isOpen() && !own.isOpen())
        return own.error();
    return callWithin(DriveAnswerLimit, [own = std::move(own), path] { return own.placeOf(path); },
                      {path})
        .value_or(ETIMEDOUT);
}

} // namespace platform
