#include "platform/files/Rename.h"

#include "platform/files/SystemCalls.h"

#include <QFile>

#include <libmount.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace platform {

namespace {

const SystemCalls &calls = systemCalls();

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether name in the folder is, right now, the file described by st.
bool namesFile(int fd, const QByteArray &name, const struct stat &st)
{
    struct stat now {};
    return ::fstatat(fd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, st);
}

// Whether the folder lies on a FUSE file system (fuse, fuseblk, any subtype).
bool isFuse(const FolderHandle &folder)
{
    constexpr decltype(statfs::f_type) FuseMagic = 0x65735546;
    struct statfs fs {};
    return ::fstatfs(folder.fd(), &fs) == 0 && fs.f_type == FuseMagic;
}

// Whether newName is the second name just made for the file described by
// linked. Some FUSE file systems (sshfs) number each name on its own, so that
// two names of one file show two numbers; there the new name is recognised by
// what the link cannot change (size, modification time, mode, owner). Only
// the new name is ever judged so: the old name must be the very same file.
bool isTheLink(const FolderHandle &folder, const QByteArray &newName, const struct stat &linked)
{
    struct stat now {};
    if (::fstatat(folder.fd(), newName.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (sameFile(now, linked))
        return true;
    return now.st_dev == linked.st_dev && now.st_size == linked.st_size &&
           now.st_mtim.tv_sec == linked.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == linked.st_mtim.tv_nsec && now.st_mode == linked.st_mode &&
           now.st_uid == linked.st_uid && now.st_gid == linked.st_gid && isFuse(folder);
}

// A failure as the system gave it, told more exactly where a look can: a
// file "not found" that is still there means the drive did not answer.
FsResult failure(const FolderHandle &folder, const QByteArray &oldName, int error)
{
    struct stat st {};
    if (error == ENOENT &&
        ::fstatat(folder.fd(), oldName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return {FsFailure::StoppedAnswering, error, {}};
    return FsResult::fromErrno(error);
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

FsResult renameByLink(const FolderHandle &folder, const QByteArray &oldName,
                      const QByteArray &newName)
{
    const int fd = folder.fd();
    struct stat linked {};
    if (::fstatat(fd, oldName.constData(), &linked, AT_SYMLINK_NOFOLLOW) != 0)
        return FsResult::fromErrno(errno);
    // A link fails with EEXIST on a taken name, so nothing is ever replaced.
    if (calls.linkat(fd, oldName.constData(), fd, newName.constData(), 0) != 0) {
        const int error = errno;
        if (error == EPERM && linkIsProtected(folder, oldName, linked))
            return FsResult::fromErrno(EPERM);
        // A file system without hard links gives no safe way: refuse.
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
            return {FsFailure::NoSafeRename, error, fileSystemName(folder)};
        return failure(folder, oldName, error);
    }
    if (calls.afterLink)
        calls.afterLink(fd, oldName.constData(), newName.constData());
    // Until the unlink, another program may have put another file under either
    // name; removing the old name then would delete that file.
    if (namesFile(fd, oldName, linked) && isTheLink(folder, newName, linked)) {
        if (calls.unlinkat(fd, oldName.constData(), 0) == 0)
            return {};
        const int error = errno;
        if (isTheLink(folder, newName, linked))
            calls.unlinkat(fd, newName.constData(), 0); // the file keeps its old name only
        return failure(folder, oldName, error);
    }
    if (isTheLink(folder, newName, linked))
        calls.unlinkat(fd, newName.constData(), 0);
    return {FsFailure::ChangedMeanwhile, 0, {}};
}

FsResult renameNoReplace(const FolderHandle &folder, const QByteArray &oldName,
                         const QByteArray &newName)
{
    if (folder.lacksNoReplace())
        return renameByLink(folder, oldName, newName);
    const int fd = folder.fd();
    if (calls.renameat2(fd, oldName.constData(), fd, newName.constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int error = errno;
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

} // namespace platform
