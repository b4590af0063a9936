#include "platform/files/Listing.h"

#include "platform/files/EntryOrder.h"
#include "platform/files/NativeName.h"
#include "platform/files/SystemCalls.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

const SystemCalls &calls = systemCalls();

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
        if (kind && (!only || kind == only))
            (*kind == EntryKind::Files ? contents.files : contents.folders)
                .push_back({QByteArray(entry->d_name)});
        errno = 0;
    }
    // A listing cut short would offer part of the folder as the whole of it.
    if (errno != 0) {
        contents.error = errno;
        contents.files.clear();
        contents.folders.clear();
        return contents;
    }
    sortEntries(contents.files, MaxListedFiles);
    sortEntries(contents.folders);
    contents.folder = std::move(handle);
    return contents;
}

} // namespace

QString FolderEntry::display() const
{
    return displayName(name);
}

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

} // namespace platform
