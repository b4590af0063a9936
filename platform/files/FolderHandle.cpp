#include "platform/files/FolderHandle.h"

#include "platform/files/SystemCalls.h"

#include <libmount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace platform {

FileLook fileLook(const struct stat &st)
{
    return {st.st_dev,
            st.st_ino,
            st.st_size,
            st.st_mtim.tv_sec,
            std::uint32_t(st.st_mtim.tv_nsec),
            st.st_mode,
            st.st_uid,
            st.st_gid,
            std::uint32_t(st.st_nlink),
            st.st_atim.tv_sec,
            std::uint32_t(st.st_atim.tv_nsec)};
}

FileLook fileLook(const struct statx &st)
{
    return {makedev(st.stx_dev_major, st.stx_dev_minor),
            st.stx_ino,
            std::int64_t(st.stx_size),
            st.stx_mtime.tv_sec,
            st.stx_mtime.tv_nsec,
            st.stx_mode,
            st.stx_uid,
            st.stx_gid,
            st.stx_nlink,
            st.stx_atime.tv_sec,
            st.stx_atime.tv_nsec};
}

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
      m_onFuse(other.m_onFuse), m_numbersFollowFiles(other.m_numbersFollowFiles),
      m_listedLooks(std::move(other.m_listedLooks)), m_error(other.m_error),
      m_device(other.m_device), m_inode(other.m_inode)
{
}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_lacksNoReplace = other.m_lacksNoReplace;
        m_onFuse = other.m_onFuse;
        m_numbersFollowFiles = other.m_numbersFollowFiles;
        m_listedLooks = std::move(other.m_listedLooks);
        m_error = other.m_error;
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

FolderHandle FolderHandle::duplicate() const
{
    FolderHandle copy;
    copy.m_error = m_error;
    if (isOpen()) {
        copy.m_fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (copy.m_fd < 0)
            copy.m_error = errno;
    }
    copy.m_lacksNoReplace = m_lacksNoReplace;
    copy.m_onFuse = m_onFuse;
    copy.m_numbersFollowFiles = m_numbersFollowFiles;
    copy.m_listedLooks = m_listedLooks;
    copy.m_device = m_device;
    copy.m_inode = m_inode;
    return copy;
}

int FolderHandle::placeOf(const QByteArray &path) const
{
    if (!isOpen())
        return Elsewhere;
    // The drive's own answer, never attributes that the kernel (or a FUSE
    // layer) has kept: a drive whose server is gone must say so, and one
    // that has stopped must be asked.
    constexpr int fresh = AT_STATX_FORCE_SYNC;
    // A deleted folder's number may be given to the next folder made there:
    // the handle must still name a folder that has a place.
    struct statx own {};
    if (::statx(m_fd, "", AT_EMPTY_PATH | fresh, STATX_NLINK, &own) != 0)
        // A folder deleted on the drive's far side is gone, not unreachable.
        return errno == ENOENT || errno == ESTALE ? Elsewhere : errno;
    if (own.stx_nlink == 0)
        return Elsewhere;
    struct statx st {};
    if (::statx(AT_FDCWD, path.constData(), fresh, STATX_INO, &st) != 0)
        // Nothing there, or no folder on the way: it has been moved. Any other
        // error is the drive's (a FUSE server gone answers ENOTCONN).
        return errno == ENOENT || errno == ENOTDIR ? Elsewhere : errno;
    const bool same =
        makedev(st.stx_dev_major, st.stx_dev_minor) == m_device && st.stx_ino == m_inode;
    return same ? 0 : Elsewhere;
}

FolderSync FolderHandle::sync() const
{
    if (!isOpen())
        return {FolderSync::Failed, EBADF};
    int result = 0;
    do
        result = systemCalls().fsync(m_fd);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return {};
    const int error = errno;
    switch (error) {
    // The drive has no way to sync a folder: nothing more can be asked of it,
    // and nothing is known to have gone wrong.
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
        return {FolderSync::NotOffered, error};
    // Not among them: EROFS. The renames were just made, so a drive that is
    // read-only now turned so during the run (ext4 after an error), and what
    // it holds is not known.
    default:
        return {FolderSync::Failed, error};
    }
}

namespace {

// Whether the file system mounted last on device is a FUSE one (fuse,
// fuseblk, fuse.sshfs and the like), as the kernel's mount table says: read
// here, not asked of the drive, whose statfs a FUSE server answers over its
// connection (sshfs: a round trip to the server for every folder opened).
bool isFuseDevice(dev_t device)
{
    std::unique_ptr<libmnt_table, decltype(&mnt_unref_table)> table(
        mnt_new_table_from_file("/proc/self/mountinfo"), &mnt_unref_table);
    libmnt_fs *fs = table ? mnt_table_find_devno(table.get(), device, MNT_ITER_BACKWARD) : nullptr;
    const char *type = fs ? mnt_fs_get_fstype(fs) : nullptr;
    return type && std::strncmp(type, "fuse", 4) == 0;
}

// Whether the root of the FUSE drive on device is the FUSE library's own
// number 1, not a number its files bring from where they are kept.
bool fuseLibraryNumbers(dev_t device)
{
    std::unique_ptr<libmnt_table, decltype(&mnt_unref_table)> table(
        mnt_new_table_from_file("/proc/self/mountinfo"), &mnt_unref_table);
    libmnt_fs *fs = table ? mnt_table_find_devno(table.get(), device, MNT_ITER_BACKWARD) : nullptr;
    const char *target = fs ? mnt_fs_get_target(fs) : nullptr;
    struct stat st {};
    return target && ::stat(target, &st) == 0 && st.st_dev == device && st.st_ino == 1;
}

} // namespace

bool FolderHandle::numbersFollowFiles() const
{
    if (m_numbersFollowFiles < 0)
        m_numbersFollowFiles = !onFuse() || !fuseLibraryNumbers(m_device);
    return m_numbersFollowFiles > 0;
}

bool FolderHandle::onFuse() const
{
    if (m_onFuse < 0)
        m_onFuse = isOpen() && isFuseDevice(m_device);
    return m_onFuse > 0;
}

const FileLook *FolderHandle::listedLook(const QByteArray &name) const
{
    const auto found = m_listedLooks.constFind(name);
    return found == m_listedLooks.constEnd() ? nullptr : &*found;
}

void FolderHandle::noteListedLook(const QByteArray &name, const FileLook &look)
{
    m_listedLooks.insert(name, look);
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
