#include "platform/files/Listing.h"

#include "platform/files/EntryOrder.h"
#include "platform/files/NativeName.h"
#include "platform/files/SystemCalls.h"

#include <cerrno>
#include <cstring>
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

void noteListedLooks(FolderHandle &handle, const std::vector<FolderEntry> &files)
{
    for (const FolderEntry &file : files) {
        struct stat st {};
        if (::fstatat(handle.fd(), file.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            handle.noteListedLook(file.name, fileLook(st));
    }
}

// The names of one reading, packed into shared blocks: one heap block for
// hundreds of names, not one each. Every name is a QByteArray of its own that
// holds a count on its block, so it is copied, kept and freed as any other
// (a change to it copies it out first), and a block goes with its last name.
class NameBlocks {
public:
    QByteArray add(const char *name)
    {
        const qsizetype length = qsizetype(std::strlen(name));
        if (length + 1 > BlockSize)
            return QByteArray(name, length); // cannot happen with NAME_MAX, but stay sound
        if (m_block.isNull() || m_used + length + 1 > BlockSize) {
            m_block = QByteArray(BlockSize, Qt::Uninitialized);
            m_start = m_block.data(); // before any name shares it, or this would copy it
            m_used = 0;
        }
        char *at = m_start + m_used;
        std::memcpy(at, name, std::size_t(length));
        at[length] = '\0'; // a QByteArray's bytes end in a zero
        m_used += length + 1;
        QByteArray::DataPointer shared = m_block.data_ptr(); // one more count on the block
        shared.ptr = at;
        shared.size = length;
        return QByteArray(std::move(shared));
    }

private:
    static constexpr qsizetype BlockSize = 16 * 1024;
    QByteArray m_block;
    char *m_start = nullptr;
    qsizetype m_used = 0;
};

// Reads folder once and lists the kinds wanted: one kind, or both when only
// is empty. The kind not wanted stays empty.
FolderContents readFolder(const QByteArray &folder, std::optional<EntryKind> only,
                          LookProgress *progress)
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
    NameBlocks names;
    errno = 0;
    unsigned steps = 0;
    while (const dirent *entry = calls.readdir(dir.get())) {
        // Only this thread writes it: a plain store is enough.
        if (progress)
            progress->store(++steps, std::memory_order_relaxed);
        const std::optional<EntryKind> kind =
            entry->d_name[0] == '.' ? std::nullopt : kindOf(fd, entry);
        if (kind && (!only || kind == only))
            (*kind == EntryKind::Files ? contents.files : contents.folders)
                .push_back({names.add(entry->d_name)});
        errno = 0;
    }
    // A listing cut short would offer part of the folder as the whole of it.
    if (errno != 0) {
        contents.error = errno;
        contents.files.clear();
        contents.folders.clear();
        return contents;
    }
    // On FUSE a file put in a listed file's place may show the listed number
    // (sshfs numbers by path), and so may a folder made anew: keep what the
    // listing saw, to tell it at the rename. Elsewhere the folder's number
    // tells a folder made anew, and nothing more is read here.
    if (handle.onFuse() && contents.files.size() <= std::size_t(MaxLookedFiles))
        noteListedLooks(handle, contents.files);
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

FolderListing listFolder(const QByteArray &folder, EntryKind kind, LookProgress *progress)
{
    return readFolder(folder, kind, progress).take(kind);
}

FolderContents listFolderContents(const QByteArray &folder, LookProgress *progress)
{
    return readFolder(folder, std::nullopt, progress);
}

} // namespace platform
