#include "platform/files/FolderHandle.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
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
