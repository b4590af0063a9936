#include "platform/files/Rename.h"
#include "platform/files/RenameSteps.h"

#include "platform/files/SystemCalls.h"

#include <QFile>

#include <libmount.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const SystemCalls &calls = systemCalls();

// What the drive says of name right now, not what a cache kept: 0, or the
// errno. The kernel's sync flag reaches FUSE servers, NFS and CIFS; but a FUSE
// server may keep a cache of its own (sshfs: 20 seconds) that only opening
// the file goes past, so on FUSE the file is opened (read-only, no reading)
// where it can be.
int freshLook(const FolderHandle &folder, const QByteArray &name, FileLook &look)
{
    struct statx st {};
    if (folder.onFuse()) {
        const int file = ::openat(folder.fd(), name.constData(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file >= 0) {
            const int looked =
                ::statx(file, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &st);
            const int error = errno;
            ::close(file);
            if (looked != 0)
                return error;
            look = fileLook(st);
            return 0;
        }
        if (errno == ENOENT || isConnectionLost(errno))
            return errno;
        // Not readable, or a link: by its name, as fresh as the kernel can.
    }
    if (::statx(folder.fd(), name.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                STATX_BASIC_STATS, &st) != 0)
        return errno;
    look = fileLook(st);
    return 0;
}

// Whether seen is the file expected. Where the drive's numbers follow the
// file (byNumber), the number decides; else (sshfs numbers each name on its
// own) its look: what neither a link nor a move changes.
bool isFile(const FileLook &seen, const FileLook &expected, bool byNumber)
{
    return byNumber ? seen.sameNumber(expected) : seen.looksLike(expected);
}

// A name of the program's own in folder, free right now, for a file on its
// way out; a dot-name, so that no file list shows it.
QByteArray freeAsideName(const FolderHandle &folder)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            ".mimoza-aside-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(++counter);
        FileLook unused;
        if (freshLook(folder, name, unused) == ENOENT)
            return name;
    }
    return {};
}

// Whether the names aside and other are one file, on a drive whose numbers
// do not tell (sshfs): a mark set on the file under aside, its access time,
// shows under other only if both are names of that one file on the server.
// The access time is then put back. Nothing when no mark can be set (only the
// owner may set times): the look alone decides then.
std::optional<bool> markedAlike(const FolderHandle &folder, const QByteArray &aside,
                                const QByteArray &other, const FileLook &look)
{
    // One second after the file's own access time: a kill before the time is
    // put back leaves a time a user would believe, not 1970.
    const struct timespec mark {
        look.accessedSeconds + 1, 0
    };
    const struct timespec marked[2] = {mark, {look.modifiedSeconds, look.modifiedNanoseconds}};
    if (::utimensat(folder.fd(), aside.constData(), marked, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    FileLook seen;
    const bool alike = freshLook(folder, other, seen) == 0 && seen.accessedSeconds == mark.tv_sec &&
                       seen.accessedNanoseconds == std::uint32_t(mark.tv_nsec);
    const struct timespec former[2] = {{look.accessedSeconds, look.accessedNanoseconds},
                                       {look.modifiedSeconds, look.modifiedNanoseconds}};
    ::utimensat(folder.fd(), aside.constData(), former, AT_SYMLINK_NOFOLLOW);
    return alike;
}

enum class Removal { Removed, Gone, PutBack, KeptAside, Failed };
struct RemovalResult {
    RemovalResult(Removal how, int error = 0, QByteArray aside = {})
        : how(how), error(error), aside(std::move(aside))
    {
    }
    Removal how;
    int error;
    QByteArray aside;
};

// Removes name from folder when the file under it is the one expected. An
// unlink takes whatever stands under the name at that instant, and another
// program may put its file there at any moment: so the name is first moved
// to a free name of the program's own, which no other program uses, and the
// file is looked at there. It is removed when it is the expected file, else
// given its name back with a link (which never replaces); when that name was
// taken again meanwhile, the file stays under the program's name (KeptAside).
//
// Where numbers do not tell (byNumber false), the look is not enough by
// itself: another file saved in the same second with the same size looks the
// same. The file must then also be one file with the name other, as a mark
// shows.
RemovalResult removeIfStill(const FolderHandle &folder, const QByteArray &name,
                            const FileLook &expected, bool byNumber, const QByteArray &other)
{
    const int fd = folder.fd();
    const QByteArray aside = freeAsideName(folder);
    if (aside.isEmpty())
        return {Removal::Failed, EEXIST, {}};
    if (::renameat(fd, name.constData(), fd, aside.constData()) != 0)
        return errno == ENOENT ? RemovalResult{Removal::Gone}
                               : RemovalResult{Removal::Failed, errno};
    FileLook seen;
    int error = freshLook(folder, aside, seen);
    if (error == 0 && isFile(seen, expected, byNumber) &&
        (byNumber || markedAlike(folder, aside, other, seen).value_or(true))) {
        if (calls.unlinkat(fd, aside.constData(), 0) == 0)
            return {Removal::Removed};
        return {Removal::Failed, errno, aside}; // the file keeps its other name too
    }
    if (calls.linkat(fd, aside.constData(), fd, name.constData(), 0) != 0)
        return {error != 0 ? Removal::Failed : Removal::KeptAside, error != 0 ? error : errno,
                aside};
    if (calls.unlinkat(fd, aside.constData(), 0) != 0)
        return {Removal::Failed, errno, aside};
    return {error != 0 ? Removal::Failed : Removal::PutBack, error};
}

// A failure as the system gave it, told more exactly where a fresh look can:
// a file "not found" that is still there means the drive did not answer.
FsResult failure(const FolderHandle &folder, const QByteArray &oldName, int error)
{
    FileLook look;
    if (error == ENOENT && freshLook(folder, oldName, look) == 0)
        return {FsFailure::StoppedAnswering, error, {}};
    return FsResult::fromErrno(error);
}

// The old name, looked at afresh just before it is renamed: a folder there,
// or (where the listing kept what it saw) a file that is not the listed one,
// was never listed and is not renamed.
FsResult checkListed(const FolderHandle &folder, const QByteArray &oldName, FileLook &look)
{
    if (const int error = freshLook(folder, oldName, look))
        return FsResult::fromErrno(error);
    if (S_ISDIR(look.mode))
        return {FsFailure::NowAFolder, 0, {}};
    const FileLook *listed = folder.listedLook(oldName);
    if (listed && (listed->inode != look.inode || !listed->looksLike(look)))
        return {FsFailure::NotAsListed, 0, {}};
    return {};
}

// newName is taken. Where it is a second name of the very file under
// oldName (a run cut short between its two steps on a drive whose numbers
// tell; a link the user made), the rename is completed by removing the old
// name; else the name is taken.
FsResult takenName(const FolderHandle &folder, const QByteArray &oldName, const QByteArray &newName)
{
    FileLook oldLook;
    FileLook newLook;
    if (freshLook(folder, oldName, oldLook) != 0 || freshLook(folder, newName, newLook) != 0 ||
        !S_ISREG(oldLook.mode) || oldLook.links < 2 || !oldLook.sameNumber(newLook))
        return FsResult::fromErrno(EEXIST);
    const RemovalResult removal = removeIfStill(folder, oldName, newLook, true, newName);
    switch (removal.how) {
    case Removal::Removed:
        return {};
    case Removal::Gone:
    case Removal::PutBack:
        return FsResult::fromErrno(EEXIST);
    case Removal::KeptAside:
        return {FsFailure::KeptAside, 0, {}, removal.aside};
    case Removal::Failed:
        break;
    }
    return {FsFailure::SecondNameLeft, removal.error, {}, removal.aside};
}

// Whether the kernel's protection of hard links (fs.protected_hardlinks)
// refuses this caller a link to the file: then EPERM means "not permitted",
// not "this file system has no hard links".
bool linkIsProtected(const FolderHandle &folder, const QByteArray &name, const struct stat &st)
{
    QFile setting(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
    if (setting.open(QIODevice::ReadOnly) && setting.readAll().trimmed() == "0")
        return false;
    const uid_t user = ::geteuid();
    if (user == 0 || st.st_uid == user)
        return false;
    // Others may link a plain file that they can both read and write.
    const bool plain = S_ISREG(st.st_mode) && !(st.st_mode & S_ISUID) &&
                       !((st.st_mode & S_ISGID) && (st.st_mode & S_IXGRP));
    return !plain || ::faccessat(folder.fd(), name.constData(), R_OK | W_OK, AT_EACCESS) != 0;
}

} // namespace

int lookAfresh(const FolderHandle &folder, const QByteArray &name, FileLook &look)
{
    return freshLook(folder, name, look);
}

std::optional<bool> sameFileByMark(const FolderHandle &folder, const QByteArray &name,
                                   const QByteArray &other, const FileLook &look)
{
    return markedAlike(folder, name, other, look);
}

GuardedRemoval removeSecondName(const FolderHandle &folder, const QByteArray &name,
                                const FileLook &expected, bool byNumber, const QByteArray &other)
{
    const RemovalResult removal = removeIfStill(folder, name, expected, byNumber, other);
    switch (removal.how) {
    case Removal::Removed:
    case Removal::Gone:
        return {true, 0, {}};
    case Removal::PutBack:
        return {false, 0, name};
    case Removal::KeptAside:
    case Removal::Failed:
        break;
    }
    return {false, removal.error, removal.aside.isEmpty() ? name : removal.aside};
}

FsResult renameByLink(const FolderHandle &folder, const QByteArray &oldName,
                      const QByteArray &newName)
{
    const int fd = folder.fd();
    FileLook linked;
    if (FsResult listed = checkListed(folder, oldName, linked); !listed.ok())
        return listed;
    // A link fails with EEXIST on a taken name, so nothing is ever replaced.
    if (calls.linkat(fd, oldName.constData(), fd, newName.constData(), 0) != 0) {
        const int error = errno;
        struct stat st {};
        if (error == EPERM && ::fstatat(fd, oldName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            linkIsProtected(folder, oldName, st))
            return FsResult::fromErrno(EPERM);
        // A file system without hard links gives no safe way: refuse.
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
            return {FsFailure::NoSafeRename, error, fileSystemName(folder)};
        if (error == EEXIST)
            return takenName(folder, oldName, newName);
        return failure(folder, oldName, error);
    }
    if (calls.afterLink)
        calls.afterLink(fd, oldName.constData(), newName.constData());

    // Until the old name is gone, another program may put its own file under
    // either name. The new name first: it must be the file just linked.
    FileLook made;
    if (const int error = freshLook(folder, newName, made)) {
        if (error == ENOENT) // removed by another program
            return {FsFailure::ChangedMeanwhile, 0, {}};
        return {FsFailure::SecondNameLeft, error, {}, oldName}; // the drive cannot tell
    }
    // Where numbers follow the file, the new name shows the linked number;
    // FUSE drives that number by name (sshfs) are judged by the look alone.
    const bool byNumber = made.sameNumber(linked);
    if (!byNumber && !(folder.onFuse() && made.looksLike(linked)))
        return {FsFailure::ChangedMeanwhile, 0, {}}; // saved over: that file stays

    const RemovalResult removal = removeIfStill(folder, oldName, linked, byNumber, newName);
    switch (removal.how) {
    case Removal::Removed:
        return {};
    case Removal::KeptAside:
        return {FsFailure::KeptAside, 0, {}, removal.aside};
    case Removal::Failed:
        if (!removal.aside.isEmpty() || isConnectionLost(removal.error))
            return {FsFailure::SecondNameLeft,
                    removal.error,
                    {},
                    removal.aside.isEmpty() ? oldName : removal.aside};
        // The old name could not be moved: the file keeps it, without the link.
        if (removeIfStill(folder, newName, linked, byNumber, oldName).how != Removal::Removed)
            return {FsFailure::SecondNameLeft, removal.error, {}, oldName};
        return failure(folder, oldName, removal.error);
    case Removal::Gone:    // the old name was removed by another program
    case Removal::PutBack: // another program saved over the old name
        break;
    }
    // The old name is as the other program left it: the file goes back to
    // how it was, without the second name (when that still is the file).
    // Where numbers do not tell, the new name now is the file's only name
    // and no mark can show it is the file: it stays, and nothing is lost.
    if (!byNumber)
        return {FsFailure::ChangedMeanwhile, 0, {}};
    const RemovalResult undo = removeIfStill(folder, newName, linked, byNumber, oldName);
    if (undo.how == Removal::KeptAside)
        return {FsFailure::KeptAside, 0, {}, undo.aside};
    return {FsFailure::ChangedMeanwhile, 0, {}};
}

FsResult renameNoReplace(const FolderHandle &folder, const QByteArray &oldName,
                         const QByteArray &newName)
{
    if (folder.lacksNoReplace())
        return renameByLink(folder, oldName, newName);
    FileLook look;
    if (FsResult listed = checkListed(folder, oldName, look); !listed.ok())
        return listed;
    const int fd = folder.fd();
    if (calls.renameat2(fd, oldName.constData(), fd, newName.constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int error = errno;
    if (error == EEXIST)
        return takenName(folder, oldName, newName);
    // These mean the file system (or kernel) lacks the no-replace flag; but a
    // file system of the kernel's own that has the flag answers EINVAL for a
    // name it does not allow, and that is then the true reason.
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return failure(folder, oldName, error);
    FsResult result = renameByLink(folder, oldName, newName);
    if (result.ok())
        folder.noteLacksNoReplace();
    if (result.failure == FsFailure::NoSafeRename && error == EINVAL &&
        !result.fileSystem.startsWith(QLatin1String("fuse")))
        return FsResult::fromErrno(EINVAL);
    return result;
}

QString fileSystemName(const FolderHandle &folder)
{
    if (!folder.isOpen())
        return {};
    // The kernel's mount table, through libmount as for the drives; the last
    // file system mounted on the folder's device is the one it lies on.
    std::unique_ptr<libmnt_table, decltype(&mnt_unref_table)> table(
        mnt_new_table_from_file("/proc/self/mountinfo"), &mnt_unref_table);
    libmnt_fs *fs =
        table ? mnt_table_find_devno(table.get(), folder.device(), MNT_ITER_BACKWARD) : nullptr;
    const char *type = fs ? mnt_fs_get_fstype(fs) : nullptr;
    if (!type)
        return {};
    const QByteArray name(type);
    const char *source = mnt_fs_get_source(fs);
    // A bare "fuse" or "fuseblk" says little: its source names the driver or device.
    if ((name == "fuse" || name == "fuseblk") && source)
        return QString::fromUtf8(name + ", " + source);
    return QString::fromUtf8(name);
}

bool isConnectionLost(int error)
{
    switch (error) {
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case ECONNREFUSED:
    case ESHUTDOWN:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return true;
    default:
        return false;
    }
}

} // namespace platform
