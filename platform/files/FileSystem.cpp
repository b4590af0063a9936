#include "platform/files/FileSystem.h"

#include "platform/files/NativeName.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FsResult renameByLink(const QByteArray &oldPath, const QByteArray &newPath)
{
    // link() fails with EEXIST on a taken name, so nothing is ever replaced.
    if (::link(oldPath.constData(), newPath.constData()) != 0) {
        const int error = errno;
        // A file system without hard links gives no safe way: refuse.
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
            return {EOPNOTSUPP};
        return {error};
    }
    if (::unlink(oldPath.constData()) != 0) {
        const int error = errno;
        ::unlink(newPath.constData()); // leave the file with its old name only
        return {error};
    }
    return {};
}

FsResult renameNoReplace(const QByteArray &oldPath, const QByteArray &newPath)
{
    if (::renameat2(AT_FDCWD, oldPath.constData(), AT_FDCWD, newPath.constData(),
                    RENAME_NOREPLACE) == 0)
        return {};
    const int error = errno;
    // These mean the file system (or kernel) lacks the no-replace flag.
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
        return renameByLink(oldPath, newPath);
    return {error};
}

namespace {

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

bool isWanted(int dirFd, const dirent *entry, EntryKind kind)
{
    unsigned char type = entry->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        // Follow links: a link to a file is listed with the files.
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, 0) != 0)
            return false;
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    return type == (kind == EntryKind::Files ? DT_REG : DT_DIR);
}

} // namespace

FolderListing listFolder(const QByteArray &folder, EntryKind kind)
{
    FolderListing listing;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.constData()));
    if (!dir) {
        listing.error = errno;
        return listing;
    }
    const int fd = ::dirfd(dir.get());
    errno = 0;
    while (const dirent *entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '.' && isWanted(fd, entry, kind)) {
            QByteArray name(entry->d_name);
            QString display = displayName(name);
            listing.entries.push_back({std::move(name), std::move(display)});
        }
        errno = 0;
    }
    if (errno != 0)
        listing.error = errno;
    sortEntries(listing.entries);
    return listing;
}

void sortEntries(std::vector<FolderEntry> &entries)
{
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
