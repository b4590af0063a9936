#include "platform/files/Rename.h"
#include "platform/files/RenameSteps.h"

#include "platform/files/SystemCalls.h"

#include <QFile>

#include <libmount.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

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

// A name of the program's own for a file on its way out; a dot-name, so that
// no file list shows it, of the form that a later run settles
// (.mimoza-aside-<process>-<n>, both in decimal digits). A rename onto a name that exists would
// replace it, so it must be a name that nothing bears: the process number keeps apart the program's
// instances on this machine, and 64 random bits keep apart names left by runs cut short and
// instances on other machines that share the drive. Asking the drive whether the name is free would
// cost a round trip a file and prove nothing an instant later.
QByteArray asideName()
{
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != ssize_t(sizeof random)) {
        // No kernel randomness: a count and the clock, still never repeated here.
        static std::atomic<std::uint64_t> counter{0};
        random =
            (std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) << 16) ^
            ++counter;
    }
    return ".mimoza-aside-" + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(qulonglong(random));
}

// The same, carrying the name the file had (.mimoza-aside-<process>-<n>-<name>),
// for a file that has no other name while it bears it: a run cut short then
// leaves what a later one needs to give the file its name back. Empty when
// that would be longer than a name may be.
QByteArray asideNameFrom(const QByteArray &name)
{
    QByteArray aside = asideName() + '-' + name;
    return aside.size() <= NAME_MAX ? aside : QByteArray();
}

// Runs look (it only reads) while change runs: on a far drive (FUSE) each
// call waits a round trip, and the kernel holds a folder for one change at a
// time but lets looks pass meanwhile.
template <class Look, class Change> void alongside(Look look, Change change)
{
    std::future<void> read;
    try {
        read = std::async(std::launch::async, look);
    } catch (const std::system_error &) {
        look(); // no thread to be had: one after the other
    }
    change();
    if (read.valid())
        read.get();
}

// The look that the next rename in a folder starts with, taken ahead on a
// thread of its own while the current rename waits on the drive.
struct LookAhead {
    std::mutex mutex;
    std::condition_variable taken;
    bool done = false;
    int error = 0;
    FileLook look;
};

// The next rename's name, told by lookAhead before the current rename; its
// look starts late in the current rename (startLookAhead), as fresh as it can
// be while still costing no wait, and the next rename takes it. It starts
// only where a rename takes many round trips, those whose removal needs a
// mark (sshfs): on a FUSE drive of this machine (bindfs, ntfs-3g) a look
// costs less than the thread that would take it.
struct LookAheadSlot {
    std::mutex mutex;
    FolderHandle nextFolder; // a handle of its own: the caller's may be closed first
    QByteArray nextName;
    // The look started, for the name in the folder of that number.
    std::shared_ptr<LookAhead> look;
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray name;
};

LookAheadSlot &lookAheadSlot()
{
    static LookAheadSlot slot;
    return slot;
}

void startLookAhead()
{
    LookAheadSlot &slot = lookAheadSlot();
    const std::lock_guard lock(slot.mutex);
    if (!slot.nextFolder.isOpen())
        return;
    FolderHandle own = std::move(slot.nextFolder);
    slot.nextFolder = FolderHandle();
    slot.device = own.device();
    slot.inode = own.inode();
    slot.name = std::exchange(slot.nextName, {});
    auto ahead = std::make_shared<LookAhead>();
    try {
        std::thread([ahead, own = std::move(own), name = slot.name] {
            FileLook look;
            const int error = freshLook(own, name, look);
            {
                const std::lock_guard done(ahead->mutex);
                ahead->look = look;
                ahead->error = error;
                ahead->done = true;
            }
            ahead->taken.notify_all();
        }).detach();
        slot.look = std::move(ahead);
    } catch (const std::system_error &) {
        slot.look.reset(); // the rename looks for itself
    }
}

// Takes the look taken ahead for name in folder: the errno of that look, or
// -1 when there is none.
int takeLookAhead(const FolderHandle &folder, const QByteArray &name, FileLook &look)
{
    LookAheadSlot &slot = lookAheadSlot();
    std::shared_ptr<LookAhead> ahead;
    {
        const std::lock_guard lock(slot.mutex);
        if (!slot.look || slot.device != folder.device() || slot.inode != folder.inode() ||
            slot.name != name)
            return -1;
        ahead = std::move(slot.look);
    }
    std::unique_lock lock(ahead->mutex);
    ahead->taken.wait(lock, [&] { return ahead->done; });
    look = ahead->look;
    return ahead->error;
}

void dropLookAhead()
{
    LookAheadSlot &slot = lookAheadSlot();
    const std::lock_guard lock(slot.mutex);
    slot.nextFolder = FolderHandle();
    slot.look.reset();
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
    // sshfs keeps no look that an opening brought while another write went
    // through the drive, and then answers with the one it had before: a
    // look the same as before the mark may be such a one, and is asked
    // again, a few times. Another file does not look the same.
    bool alike = false;
    for (int attempt = 0; attempt < 3 && !alike; ++attempt) {
        FileLook seen;
        if (freshLook(folder, other, seen) != 0)
            break;
        alike = seen.accessedSeconds == mark.tv_sec &&
                seen.accessedNanoseconds == std::uint32_t(mark.tv_nsec);
        if (!seen.looksLike(look) || seen.accessedSeconds != look.accessedSeconds ||
            seen.accessedNanoseconds != look.accessedNanoseconds)
            break;
    }
    startLookAhead(); // while the time is put back and the name removed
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

struct Moved {
    int error = -1;   // -1: not asked
    QByteArray aside; // where the file under the name went
};

// Moves the file under name to a name of the program's own, which no other
// program uses: from there it can be looked at and removed, or given back,
// without another program's file taking its place meanwhile.
Moved moveAside(const FolderHandle &folder, const QByteArray &name)
{
    const QByteArray aside = asideName();
    if (::renameat(folder.fd(), name.constData(), folder.fd(), aside.constData()) != 0)
        return {errno, {}};
    return {0, aside};
}

// Gives the file moved to aside its name back, with a link (which never
// replaces); when that name was taken again meanwhile, the file stays under
// aside (KeptAside). lookError, when not 0, is why it is given back: the
// drive could not show what it holds.
RemovalResult giveBack(const FolderHandle &folder, const QByteArray &name, const QByteArray &aside,
                       int lookError = 0)
{
    const int fd = folder.fd();
    if (calls.linkat(fd, aside.constData(), fd, name.constData(), 0) != 0)
        return {lookError != 0 ? Removal::Failed : Removal::KeptAside,
                lookError != 0 ? lookError : errno, aside};
    if (calls.unlinkat(fd, aside.constData(), 0) != 0)
        return {Removal::Failed, errno, aside};
    return {lookError != 0 ? Removal::Failed : Removal::PutBack, lookError};
}

// The file moved from name to aside is looked at there: it is removed when
// it is the one expected, else given its name back (giveBack).
//
// Where numbers do not tell (byNumber false), the look is not enough by
// itself: another file saved in the same second with the same size looks the
// same. The file must then also be one file with the name other, as a mark
// shows.
RemovalResult settleAside(const FolderHandle &folder, const QByteArray &name,
                          const QByteArray &aside, const FileLook &expected, bool byNumber,
                          const QByteArray &other)
{
    FileLook seen;
    const int error = freshLook(folder, aside, seen);
    if (error == 0 && isFile(seen, expected, byNumber) &&
        (byNumber || markedAlike(folder, aside, other, seen).value_or(true))) {
        if (calls.unlinkat(folder.fd(), aside.constData(), 0) == 0)
            return {Removal::Removed};
        return {Removal::Failed, errno, aside}; // the file keeps its other name too
    }
    return giveBack(folder, name, aside, error);
}

// Removes name from folder when the file under it is the one expected. An
// unlink takes whatever stands under the name at that instant, and another
// program may put its file there at any moment: so the name is first moved
// aside (moveAside) and the file is settled there (settleAside).
RemovalResult removeIfStill(const FolderHandle &folder, const QByteArray &name,
                            const FileLook &expected, bool byNumber, const QByteArray &other)
{
    const Moved moved = moveAside(folder, name);
    if (moved.error != 0)
        return moved.error == ENOENT ? RemovalResult{Removal::Gone}
                                     : RemovalResult{Removal::Failed, moved.error};
    return settleAside(folder, name, moved.aside, expected, byNumber, other);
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
    int error = takeLookAhead(folder, oldName, look);
    if (error < 0)
        error = freshLook(folder, oldName, look);
    if (error != 0)
        return FsResult::fromErrno(error);
    if (S_ISDIR(look.mode))
        return {FsFailure::NowAFolder, 0, {}};
    // A number that changed tells another file only where numbers stay with
    // their files; on sshfs a name's number changes once the kernel has let
    // it go, and there the look alone tells.
    const FileLook *listed = folder.listedLook(oldName);
    if (listed &&
        (!listed->looksLike(look) || (listed->inode != look.inode && folder.numbersFollowFiles())))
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

// Why the link of oldName to newName was refused (error), as the rename
// tells it, the old name being as it was before the link was asked.
FsResult linkRefused(const FolderHandle &folder, const QByteArray &oldName,
                     const QByteArray &newName, int error)
{
    // A folder put under the name since the look (one taken ahead is a few
    // calls older): the kernel refuses to link folders (sshfs answers
    // "permission denied").
    FileLook now;
    if ((error == EPERM || error == EACCES) && freshLook(folder, oldName, now) == 0 &&
        S_ISDIR(now.mode))
        return {FsFailure::NowAFolder, 0, {}};
    struct stat st {};
    if (error == EPERM &&
        ::fstatat(folder.fd(), oldName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        linkIsProtected(folder, oldName, st))
        return FsResult::fromErrno(EPERM);
    // A file system without hard links gives no safe way: refuse.
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
        return {FsFailure::NoSafeRename, error, fileSystemName(folder)};
    if (error == EEXIST)
        return takenName(folder, oldName, newName);
    return failure(folder, oldName, error);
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

int giveNameBack(const FolderHandle &folder, const QByteArray &aside, const QByteArray &name)
{
    const RemovalResult back = giveBack(folder, name, aside);
    return back.how == Removal::PutBack ? 0 : back.error;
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

void lookAhead(const FolderHandle &folder, const QByteArray &name)
{
    if (!folder.isOpen() || !folder.onFuse())
        return;
    FolderHandle own = folder.duplicate(); // dup: the drive is not asked
    LookAheadSlot &slot = lookAheadSlot();
    const std::lock_guard lock(slot.mutex);
    slot.nextFolder = std::move(own);
    slot.nextName = name;
}

namespace {

FsResult linkThenUnlink(const FolderHandle &folder, const QByteArray &oldName,
                        const QByteArray &newName)
{
    const int fd = folder.fd();
    FileLook linked;
    if (FsResult listed = checkListed(folder, oldName, linked); !listed.ok())
        return listed;
    // A link fails with EEXIST on a taken name, so nothing is ever replaced.
    if (calls.linkat(fd, oldName.constData(), fd, newName.constData(), 0) != 0) {
        return linkRefused(folder, oldName, newName, errno);
    }
    if (calls.afterLink)
        calls.afterLink(fd, oldName.constData(), newName.constData());

    // Until the old name is gone, another program may put its own file under
    // either name. The new name must be the file just linked, and the old
    // name is moved aside (removeIfStill) to be looked at there: the look and
    // the move are asked together.
    FileLook made;
    int madeError = 0;
    Moved moved;
    const auto lookAtNew = [&] { madeError = freshLook(folder, newName, made); };
    const auto moveOld = [&] { moved = moveAside(folder, oldName); };
    // Where numbers follow the file, the new name shows the linked number;
    // FUSE drives that number by name (sshfs) are judged by the look alone.
    // Either way it looks as the linked file did: a number freed and given
    // again to another file put under the old name since the look (on FUSE
    // a look taken ahead, a few calls older) shows the same number.
    const auto madeIsLinked = [&] {
        return madeError == 0 && made.looksLike(linked) &&
               (made.sameNumber(linked) || folder.onFuse());
    };
    if (folder.onFuse()) {
        alongside(lookAtNew, moveOld);
    } else { // a local drive answers in microseconds: look first, move if it holds
        lookAtNew();
        if (madeIsLinked())
            moveOld();
    }
    const bool byNumber = madeError == 0 && made.sameNumber(linked);
    if (!madeIsLinked()) {
        // The new name is not the linked file: the old name was never to go,
        // and its file gets it back.
        if (moved.error == 0) {
            const RemovalResult back = giveBack(folder, oldName, moved.aside);
            if (back.how == Removal::KeptAside)
                return {FsFailure::KeptAside, 0, {}, back.aside};
            if (back.how == Removal::Failed)
                return {FsFailure::SecondNameLeft, back.error, {}, back.aside};
        }
        if (madeError != 0 && madeError != ENOENT) // the drive cannot tell
            return {FsFailure::SecondNameLeft, madeError, {}, oldName};
        // Removed, or saved over, by another program: that file stays.
        return {FsFailure::ChangedMeanwhile, 0, {}};
    }

    const RemovalResult removal =
        moved.error == 0 ? settleAside(folder, oldName, moved.aside, linked, byNumber, newName)
        : moved.error == ENOENT ? RemovalResult{Removal::Gone}
                                : RemovalResult{Removal::Failed, moved.error};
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

// Gives the file moved to aside its name back, whatever it is: with a link,
// which never replaces; where no link can be made (a folder), by a move, only
// when the name is free a moment before.
RemovalResult putBack(const FolderHandle &folder, const QByteArray &name, const QByteArray &aside)
{
    RemovalResult back = giveBack(folder, name, aside);
    if (back.how != Removal::KeptAside || back.error == EEXIST)
        return back;
    FileLook taken;
    const int looked = freshLook(folder, name, taken);
    if (looked == 0)
        return {Removal::KeptAside, EEXIST, aside};
    if (looked != ENOENT)
        return {Removal::Failed, looked, aside};
    const int fd = folder.fd();
    if (::renameat(fd, aside.constData(), fd, name.constData()) != 0)
        return {Removal::Failed, errno, aside};
    return {Removal::PutBack};
}

// The two steps the other way round, where only a mark could show that two
// names are one file (sshfs, whose numbers go by name): the old name is moved
// to a hidden name of the program's own first, and the new name is linked to
// that one. The new name is then, by construction, the very file that was
// moved, and no other program uses the hidden name: it can go without the
// mark, which cost 5 of the 12 round trips a file of the other way (7 here).
// While the old name is free, another program may save under it: that save
// simply stays. A run cut short between the move and the link leaves the
// file under the hidden name alone; that name carries the old one, and the
// next run gives it back (settleAsideNames).
FsResult asideThenLink(const FolderHandle &folder, const QByteArray &oldName,
                       const QByteArray &newName)
{
    const QByteArray aside = asideNameFrom(oldName);
    if (aside.isEmpty()) // a name too long to carry: the way with the mark
        return linkThenUnlink(folder, oldName, newName);
    FileLook looked;
    if (FsResult listed = checkListed(folder, oldName, looked); !listed.ok())
        return listed;
    const int fd = folder.fd();
    if (::renameat(fd, oldName.constData(), fd, aside.constData()) != 0) {
        const int error = errno;
        if (error == ENOENT || isConnectionLost(error))
            return failure(folder, oldName, error);
        // The hidden name may be too long for the server's names (sshfs
        // answers that in several ways), or the move refused: the way with
        // the mark asks what it needs, and tells its own failure.
        return linkThenUnlink(folder, oldName, newName);
    }
    // Gives the file its old name back; the result, when that cannot be done.
    const auto putItBack = [&]() -> std::optional<FsResult> {
        const RemovalResult back = putBack(folder, oldName, aside);
        if (back.how == Removal::KeptAside)
            return FsResult{FsFailure::KeptAside, 0, {}, back.aside};
        if (back.how != Removal::PutBack)
            return FsResult{FsFailure::SecondNameLeft, back.error, {}, back.aside};
        return std::nullopt;
    };
    // A link fails with EEXIST on a taken name, so nothing is ever replaced.
    if (calls.linkat(fd, aside.constData(), fd, newName.constData(), 0) != 0) {
        const int error = errno;
        if (std::optional<FsResult> left = putItBack())
            return *left;
        return linkRefused(folder, oldName, newName, error);
    }
    if (calls.afterLink)
        calls.afterLink(fd, oldName.constData(), newName.constData());

    // What was moved must be the file looked at before (else another
    // program put its own under the old name since that look), and the new
    // name must still be it (else another program saved over it): both
    // looks are asked together.
    FileLook moved;
    FileLook made;
    int movedError = 0;
    int madeError = 0;
    alongside([&] { movedError = freshLook(folder, aside, moved); },
              [&] { madeError = freshLook(folder, newName, made); });
    if (movedError != 0) // the drive cannot tell: both names stay
        return {FsFailure::SecondNameLeft, movedError, {}, aside};
    if (!moved.looksLike(looked)) {
        // Not the listed file: its new name goes again (where it is still
        // that file, as a mark shows), and it gets its old name back.
        std::optional<RemovalResult> undo;
        if (madeError == 0 && made.looksLike(moved))
            undo = removeIfStill(folder, newName, moved, false, aside);
        if (std::optional<FsResult> left = putItBack())
            return *left;
        if (undo && undo->how != Removal::Removed && undo->how != Removal::Gone)
            return {FsFailure::SecondNameLeft, undo->error, {}, newName};
        return {FsFailure::ChangedMeanwhile, 0, {}};
    }
    if (madeError != 0 || !made.looksLike(moved)) {
        // Saved over, or removed, by another program: that file stays, and
        // the renamed one goes back under its old name.
        if (std::optional<FsResult> left = putItBack())
            return *left;
        if (madeError != 0 && madeError != ENOENT) // the drive cannot tell
            return {FsFailure::SecondNameLeft, madeError, {}, oldName};
        return {FsFailure::ChangedMeanwhile, 0, {}};
    }
    startLookAhead(); // the next file's look, while the hidden name goes
    if (calls.unlinkat(fd, aside.constData(), 0) != 0 && errno != ENOENT)
        return {FsFailure::SecondNameLeft, errno, {}, aside};
    return {};
}

FsResult renameWithoutReplacing(const FolderHandle &folder, const QByteArray &oldName,
                                const QByteArray &newName)
{
    // Once a link has served here, where numbers go by name the other way
    // round; the first file tells whether links work at all.
    if (folder.lacksNoReplace())
        return folder.onFuse() && !folder.numbersFollowFiles()
                   ? asideThenLink(folder, oldName, newName)
                   : linkThenUnlink(folder, oldName, newName);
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
    FsResult result = linkThenUnlink(folder, oldName, newName);
    // Links work here once one was made: also when another program's change
    // then stopped that rename.
    if (result.ok() || result.failure == FsFailure::ChangedMeanwhile ||
        result.failure == FsFailure::KeptAside)
        folder.noteLacksNoReplace();
    if (result.failure == FsFailure::NoSafeRename && error == EINVAL &&
        !result.fileSystem.startsWith(QLatin1String("fuse")))
        return FsResult::fromErrno(EINVAL);
    return result;
}

} // namespace

// A run stops at its first failure: a look taken ahead for the next file is
// then never wanted, and must not serve a later run.
FsResult renameByLink(const FolderHandle &folder, const QByteArray &oldName,
                      const QByteArray &newName)
{
    FsResult result = linkThenUnlink(folder, oldName, newName);
    if (!result.ok())
        dropLookAhead();
    return result;
}

FsResult renameNoReplace(const FolderHandle &folder, const QByteArray &oldName,
                         const QByteArray &newName)
{
    FsResult result = renameWithoutReplacing(folder, oldName, newName);
    if (!result.ok())
        dropLookAhead();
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
