#include "platform/files/FileSystem.h"

#include "platform/files/NativeName.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFile>

#include <libmount.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace platform {

FolderHandle::FolderHandle(const QByteArray &path)
{
    m_fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        m_error = errno;
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_device = st.st_dev;
    m_inode = st.st_ino;
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderHandle::FolderHandle(FolderHandle &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_lacksNoReplace(other.m_lacksNoReplace),
      m_error(other.m_error), m_device(other.m_device), m_inode(other.m_inode)
{
}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_lacksNoReplace = other.m_lacksNoReplace;
        m_error = other.m_error;
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

bool FolderHandle::isAt(const QByteArray &path) const
{
    // A deleted folder's number may be given to the next folder made there:
    // the handle must still name a folder that has a place.
    struct stat own {};
    if (!isOpen() || ::fstat(m_fd, &own) != 0 || own.st_nlink == 0)
        return false;
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

namespace {

int realRenameat2(int oldFd, const char *oldName, int newFd, const char *newName,
                  unsigned int flags)
{
    return ::renameat2(oldFd, oldName, newFd, newName, flags);
}

const SystemCalls realCalls{realRenameat2, ::linkat, ::unlinkat, ::readdir, nullptr};
SystemCalls calls = realCalls;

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

SystemCalls &systemCalls()
{
    return calls;
}

const SystemCalls &realSystemCalls()
{
    return realCalls;
}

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

namespace {

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

// The kind of an entry, a link counting as what it leads to; nothing for
// anything else (devices, sockets, dangling links).
std::optional<EntryKind> kindOf(int dirFd, const dirent *entry)
{
    unsigned char type = entry->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        // Follow links: a link to a file is listed with the files.
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, 0) != 0)
            return std::nullopt;
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    if (type == DT_REG)
        return EntryKind::Files;
    if (type == DT_DIR)
        return EntryKind::Folders;
    return std::nullopt;
}

// Reads folder once and lists the kinds wanted: one kind, or both when only
// is empty. The kind not wanted stays empty.
FolderContents readFolder(const QByteArray &folder, std::optional<EntryKind> only)
{
    FolderContents contents;
    FolderHandle handle(folder);
    if (!handle.isOpen()) {
        contents.error = handle.error();
        return contents;
    }
    // Read through a copy of the handle: closedir closes the descriptor it has.
    const int readFd = ::fcntl(handle.fd(), F_DUPFD_CLOEXEC, 0);
    std::unique_ptr<DIR, DirCloser> dir(readFd < 0 ? nullptr : ::fdopendir(readFd));
    if (!dir) {
        contents.error = errno;
        if (readFd >= 0)
            ::close(readFd);
        return contents;
    }
    const int fd = handle.fd();
    errno = 0;
    while (const dirent *entry = calls.readdir(dir.get())) {
        const std::optional<EntryKind> kind =
            entry->d_name[0] == '.' ? std::nullopt : kindOf(fd, entry);
        if (kind && (!only || kind == only)) {
            QByteArray name(entry->d_name);
            QString display = displayName(name);
            (*kind == EntryKind::Files ? contents.files : contents.folders)
                .push_back({std::move(name), std::move(display)});
        }
        errno = 0;
    }
    // A listing cut short would offer part of the folder as the whole of it.
    if (errno != 0) {
        contents.error = errno;
        contents.files.clear();
        contents.folders.clear();
        return contents;
    }
    sortEntries(contents.files);
    sortEntries(contents.folders);
    contents.folder = std::move(handle);
    return contents;
}

} // namespace

FolderListing FolderContents::take(EntryKind kind)
{
    return {std::move(kind == EntryKind::Files ? files : folders), error, std::move(folder)};
}

FolderListing listFolder(const QByteArray &folder, EntryKind kind)
{
    return readFolder(folder, kind).take(kind);
}

FolderContents listFolderContents(const QByteArray &folder)
{
    return readFolder(folder, std::nullopt);
}

void sortEntries(std::vector<FolderEntry> &entries)
{
    if (entries.size() < 2)
        return; // nothing to order, and a collator is not free to make
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Qt's "C" collation compares code points and ignores the case setting in
    // its sort keys: fold the case first there.
    const bool plain = collator.locale().language() == QLocale::C;
    // Sort keys make each comparison a plain byte compare, which matters for
    // folders of tens of thousands of files. The sort moves indices only: a
    // sort key has no cheap move, and copying one costs two atomic counts.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const FolderEntry &entry : entries)
        keys.push_back(collator.sortKey(plain ? entry.display.toCaseFolded() : entry.display));
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = keys[a].compare(keys[b]);
        if (c != 0)
            return c < 0;
        return entries[a].name < entries[b].name;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

int folderOpenError(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return errno;
    ::closedir(dir);
    return 0;
}

QByteArray currentFolder()
{
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? QByteArray(cwd.get()) : QByteArray();
}

} // namespace platform
