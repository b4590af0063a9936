#pragma once

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// What a look at a file saw: what another file put in its place would show
// differently.
struct FileLook {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::uint32_t modifiedNanoseconds = 0;
    std::uint32_t mode = 0; // kind and permissions
    std::uint32_t user = 0;
    std::uint32_t group = 0;
    std::uint32_t links = 0;
    // Not part of the look (reading changes it); a mark that one name of a
    // file can set and every other name shows.
    std::int64_t accessedSeconds = 0;
    std::uint32_t accessedNanoseconds = 0;

    // The same number on the same device.
    bool sameNumber(const FileLook &other) const
    {
        return device == other.device && inode == other.inode;
    }
    // Same device, size, modification time, kind, permissions and owner: what a
    // second name of the file shows where numbers are given by name.
    bool looksLike(const FileLook &other) const
    {
        return device == other.device && size == other.size &&
               modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds && mode == other.mode &&
               user == other.user && group == other.group;
    }
};

FileLook fileLook(const struct stat &st);
FileLook fileLook(const struct statx &st);

// How a sync of a folder ended.
struct FolderSync {
    enum Kind {
        Done,       // the drive says it holds the folder's changes on its device
        NotOffered, // the drive cannot sync a folder (some FUSE servers, a read-only drive)
        Failed,     // the drive tried and failed: `error` (an I/O error, a lost connection)
    };
    Kind kind = Done;
    int error = 0;
};

// An open folder, kept so that later calls reach the folder that was read,
// whatever its path leads to by then (a parent swapped for a link, the folder
// made anew, a drive unmounted over same-named files). Move-only; closes on
// destruction.
class FolderHandle {
public:
    FolderHandle() = default;
    // Opens the folder at path (following links); see error() when it fails.
    explicit FolderHandle(const QByteArray &path);
    ~FolderHandle();
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // 0, or the errno of the failed opening.
    int error() const { return m_error; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

    // A second handle on the same folder, as this one is (dup: the drive is
    // not asked); closed, with the errno, when none can be made.
    FolderHandle duplicate() const;

    // Where path leads now: 0 when to this very folder (same device and
    // inode), Elsewhere when to another folder or to nothing, else the errno
    // of a drive that could not tell (its connection lost, for one).
    static constexpr int Elsewhere = -1;
    int placeOf(const QByteArray &path) const;
    // Whether path leads to this very folder now.
    bool isAt(const QByteArray &path) const { return placeOf(path) == 0; }

    // Asks the drive to put the changes made in the folder (names made,
    // renamed, removed) on its device before it returns. Until then a journal
    // or a cache may hold them for seconds (ext4 commits every 5 by default),
    // and a power cut or a card pulled out brings the old names back. On
    // ext4, xfs and btrfs a sync of the folder commits its renames; a FUSE
    // drive hands it to its program, which may pass it on (ntfs-3g) or not
    // (bindfs, sshfs: the kernel then answers as if done).
    FolderSync sync() const;

    // Whether the folder lies on a FUSE file system (fuse, fuseblk, any
    // subtype), asked once.
    bool onFuse() const;
    // Whether a file keeps its number here for as long as it exists. Not so
    // on FUSE drives whose numbers the FUSE library hands out itself (sshfs):
    // it numbers a name when the kernel first asks for it and forgets the
    // number when the kernel lets the name go, so the same file shows another
    // number later. Such a drive's root is number 1. Asked once.
    bool numbersFollowFiles() const;

    // What the listing saw of each listed file, where a file put in a listed
    // file's place cannot be told by its number (FUSE: sshfs numbers files by
    // their path); empty elsewhere.
    const FileLook *listedLook(const QByteArray &name) const;
    void noteListedLook(const QByteArray &name, const FileLook &look);

    // Whether renames here were found to need the two-step way: the file
    // system lacks the one-call no-replace rename, so asking for it again for
    // every file would cost one more round trip to a FUSE server each time.
    // A fact learnt about the open folder, hence kept on a const handle.
    bool lacksNoReplace() const { return m_lacksNoReplace; }
    void noteLacksNoReplace() const { m_lacksNoReplace = true; }

private:
    int m_fd = -1;
    mutable bool m_lacksNoReplace = false;
    mutable signed char m_onFuse = -1; // not asked yet
    mutable signed char m_numbersFollowFiles = -1;
    QHash<QByteArray, FileLook> m_listedLooks;
    int m_error = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// 0 when the folder can be opened for reading, else the errno.
int folderOpenError(const QByteArray &folder);

// The current working folder, byte for byte; empty when it cannot be read.
QByteArray currentFolder();

} // namespace platform
