#include "platform/files/AsideNames.h"
#include "platform/files/Drives.h"
#include "platform/files/EntryOrder.h"
#include "platform/files/ErrorText.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/Listing.h"
#include "platform/files/Message.h"
#include "platform/files/NativeName.h"
#include "platform/files/Rename.h"
#include "platform/files/SystemCalls.h"
#include "platform/files/TimedCall.h"
#include "platform/widgets/Desktop.h"
#include "platform/widgets/DisplayLabel.h"
#include "platform/widgets/FileList.h"
#include "platform/widgets/InterfaceFace.h"
#include "platform/widgets/NameBox.h"

#include "TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>

namespace {

using platform::FsFailure;

// What the replaced system calls answer, set by each test.
int forcedRename = 0;
int forcedLink = 0;
int forcedUnlink = 0;
bool putBackTaken = false;
int readsBeforeError = -1;
int readdirCalls = 0;
QByteArray afterLinkAction;
QByteArray swapRoot;  // for "swap parent": the folder holding p/ and q/; "cover new": the folder
QByteArray coverFile; // for "cover new"

int fakeRenameat2(int oldFd, const char *oldName, int newFd, const char *newName,
                  unsigned int flags)
{
    if (forcedRename == 0)
        return platform::realSystemCalls().renameat2(oldFd, oldName, newFd, newName, flags);
    errno = forcedRename;
    return -1;
}
int fakeLinkat(int oldFd, const char *oldName, int newFd, const char *newName, int flags)
{
    // The name given back to a file moved aside was taken again meanwhile.
    if (putBackTaken && std::strncmp(oldName, ".mimoza-aside-", 14) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (forcedLink == 0)
        return platform::realSystemCalls().linkat(oldFd, oldName, newFd, newName, flags);
    errno = forcedLink;
    return -1;
}
int fakeUnlinkat(int fd, const char *name, int flags)
{
    // Only the removal of the old name, moved aside to the program's own
    // name, fails: the undo of the link must still work.
    if (forcedUnlink == 0 || std::strncmp(name, ".mimoza-aside-", 14) != 0)
        return platform::realSystemCalls().unlinkat(fd, name, flags);
    errno = forcedUnlink;
    return -1;
}
dirent *fakeReaddir(DIR *dir)
{
    ++readdirCalls;
    if (readsBeforeError == 0) {
        errno = EIO;
        return nullptr;
    }
    --readsBeforeError;
    return platform::realSystemCalls().readdir(dir);
}
// Another program at work between the link and the unlink.
void actAfterLink(int fd, const char *oldName, const char *newName)
{
    auto put = [fd](const char *name, const char *contents) {
        ::unlinkat(fd, "save.tmp", 0);
        const int file = ::openat(fd, "save.tmp", O_WRONLY | O_CREAT | O_EXCL, 0644);
        [[maybe_unused]] auto n = ::write(file, contents, std::strlen(contents));
        ::close(file);
        ::renameat(fd, "save.tmp", fd, name); // as an editor saves over a file
    };
    if (afterLinkAction == "save over old")
        put(oldName, "new save");
    else if (afterLinkAction == "delete old")
        ::unlinkat(fd, oldName, 0);
    else if (afterLinkAction == "save over new")
        put(newName, "other file");
    else if (afterLinkAction == "cover new") // a file of another drive, same number
        [[maybe_unused]]
        const int bound = ::mount(coverFile.constData(), (swapRoot + '/' + newName).constData(),
                                  nullptr, MS_BIND, nullptr);
    else if (afterLinkAction == "swap parent") {
        ::rename((swapRoot + "/p").constData(), (swapRoot + "/p.old").constData());
        [[maybe_unused]] const int linked = ::symlink("q", (swapRoot + "/p").constData());
    }
}

// Ends the test program, failing, when the thread that made it does not get
// past a call in time: a call that never returns must fail, not hang the run.
class HangGuard {
public:
    explicit HangGuard(std::string what)
        : m_what(std::move(what)), m_watch([this] {
              std::unique_lock lock(m_mutex);
              if (!m_ended.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; })) {
                  std::fprintf(stderr, "FAIL!  : %s did not return within 10 s\n", m_what.c_str());
                  std::_Exit(1);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_watch.join();
    }
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_watch; // last: starts once the rest is made
};

} // namespace

class PlatformTest : public QObject {
    Q_OBJECT

    static QList<QByteArray> names(const std::vector<platform::FolderEntry> &entries)
    {
        QList<QByteArray> out;
        for (const auto &e : entries)
            out.append(e.name);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        forcedRename = forcedLink = forcedUnlink = 0;
        putBackTaken = false;
        readsBeforeError = -1;
        readdirCalls = 0;
        afterLinkAction.clear();
        platform::systemCalls() = {fakeRenameat2, fakeLinkat,   fakeUnlinkat,
                                   fakeReaddir,   actAfterLink, ::fsync};
    }
    void cleanup() { platform::systemCalls() = platform::realSystemCalls(); }

    void renameNeverReplaces_data()
    {
        QTest::addColumn<bool>("byLink");
        QTest::addColumn<int>("renameError");
        QTest::newRow("one call") << false << 0;
        QTest::newRow("link then unlink") << true << 0;
        // As on FUSE file systems without the no-replace flag.
        QTest::newRow("flag refused: link way") << false << int(EINVAL);
        QTest::newRow("no such call: link way") << false << int(ENOSYS);
    }
    void renameNeverReplaces()
    {
        QFETCH(bool, byLink);
        QFETCH(int, renameError);
        forcedRename = renameError;
        const auto rename = byLink ? platform::renameByLink : platform::renameNoReplace;
        TempFolder dir;
        dir.make("a");
        dir.make("b");
        const platform::FolderHandle folder(dir.path());
        QVERIFY(rename(folder, "a", "c").ok());
        QVERIFY(!dir.exists("a"));
        QCOMPARE(dir.contents("c"), QByteArray("a"));
        QCOMPARE(rename(folder, "c", "b").error, EEXIST);
        QCOMPARE(dir.contents("b"), QByteArray("b"));
        QCOMPARE(dir.contents("c"), QByteArray("a"));
        QCOMPARE(rename(folder, "missing", "d").error, ENOENT);
        QVERIFY(!dir.exists("d"));
    }

    // Another program replaces or removes a name between the link and the
    // unlink: the old name is never removed then, the new link goes only
    // while it still is the linked file, and the run is told it failed.
    void linkWayNoticesChanges_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QByteArray>("oldContents"); // empty: no file
        QTest::addColumn<QByteArray>("newContents");
        QTest::newRow("old name saved over")
            << QByteArray("save over old") << QByteArray("new save") << QByteArray();
        QTest::newRow("old name deleted")
            << QByteArray("delete old") << QByteArray() << QByteArray();
        QTest::newRow("new name saved over")
            << QByteArray("save over new") << QByteArray("a") << QByteArray("other file");
    }
    void linkWayNoticesChanges()
    {
        QFETCH(QByteArray, action);
        QFETCH(QByteArray, oldContents);
        QFETCH(QByteArray, newContents);
        afterLinkAction = action;
        forcedRename = EINVAL;
        TempFolder dir;
        dir.make("a");
        const platform::FolderHandle folder(dir.path());
        const platform::FsResult result = platform::renameNoReplace(folder, "a", "c");
        QCOMPARE(result.failure, FsFailure::ChangedMeanwhile);
        QCOMPARE(dir.exists("a"), !oldContents.isEmpty());
        QCOMPARE(dir.contents("a"), oldContents);
        QCOMPARE(dir.exists("c"), !newContents.isEmpty());
        QCOMPARE(dir.contents("c"), newContents);
    }

    // A parent folder swapped for a link between the link and the unlink:
    // the calls stay in the folder that was opened, and a same-named file in
    // the folder the link leads to is left alone.
    void linkWayStaysInItsFolder()
    {
        TempFolder dir;
        for (const char *folder : {"p", "p/f", "q", "q/f"})
            QVERIFY(::mkdir(dir.file(folder).constData(), 0755) == 0);
        dir.make("p/f/a", "listed");
        dir.make("q/f/a", "elsewhere");
        swapRoot = dir.path();
        afterLinkAction = "swap parent";
        forcedRename = EINVAL;
        const platform::FolderHandle folder(dir.file("p/f"));
        QVERIFY(platform::renameNoReplace(folder, "a", "c").ok());
        QCOMPARE(dir.contents("p.old/f/c"), QByteArray("listed"));
        QVERIFY(!dir.exists("p.old/f/a"));
        QCOMPARE(dir.contents("q/f/a"), QByteArray("elsewhere"));
        QVERIFY(!dir.exists("q/f/c"));
    }

    // The two steps cut short where the old name is removed: the file keeps
    // its new name, the message names the second name it may still have.
    void linkWayCutShortNamesTheNameLeft()
    {
        forcedRename = EINVAL;
        forcedUnlink = EIO;
        TempFolder dir;
        dir.make("a");
        const platform::FolderHandle folder(dir.path());
        const platform::FsResult result = platform::renameNoReplace(folder, "a", "c");
        QCOMPARE(result.failure, FsFailure::SecondNameLeft);
        QCOMPARE(result.error, EIO);
        QVERIFY(result.asideName.startsWith(".mimoza-aside-"));
        // A later run settles it only if it knows the name as its own.
        QVERIFY2(platform::isAsideName(result.asideName), result.asideName.constData());
        QCOMPARE(dir.contents(result.asideName), QByteArray("a"));
        QCOMPARE(dir.contents("c"), QByteArray("a"));
        QVERIFY(!dir.exists("a"));
    }

    // Another program saved over the old name between the two steps, and its
    // name was taken again before that save could have it back: the save
    // stays under the program's own name, which the result names.
    void saveKeptAsideWhenItsNameIsTakenAgain()
    {
        forcedRename = EINVAL;
        afterLinkAction = "save over old";
        putBackTaken = true;
        TempFolder dir;
        dir.make("a");
        const platform::FolderHandle folder(dir.path());
        const platform::FsResult result = platform::renameNoReplace(folder, "a", "c");
        QCOMPARE(result.failure, FsFailure::KeptAside);
        QVERIFY(result.asideName.startsWith(".mimoza-aside-"));
        QCOMPARE(dir.contents(result.asideName), QByteArray("new save"));
        QCOMPARE(dir.contents("c"), QByteArray("a"));
    }

    // A folder put under a listed file's name was never listed: it keeps its
    // name, whichever way the rename takes (the one call renames folders too).
    void folderUnderListedNameKeepsItsName_data()
    {
        QTest::addColumn<bool>("byLink");
        QTest::newRow("one call") << false;
        QTest::newRow("link then unlink") << true;
    }
    void folderUnderListedNameKeepsItsName()
    {
        QFETCH(bool, byLink);
        TempFolder dir;
        QVERIFY(::mkdir(dir.file("a").constData(), 0755) == 0);
        dir.make("a/inside");
        const platform::FolderHandle folder(dir.path());
        const auto rename = byLink ? platform::renameByLink : platform::renameNoReplace;
        QCOMPARE(rename(folder, "a", "c").failure, FsFailure::NowAFolder);
        QCOMPARE(dir.contents("a/inside"), QByteArray("a/inside"));
        QVERIFY(!dir.exists("c"));
    }

    // A new name that is a second name of the very file (left by a run cut
    // short between the two steps) completes the rename; a copy that only
    // looks the same is another file, and the name is taken.
    void secondNameOfTheFileCompletes_data()
    {
        QTest::addColumn<bool>("byLink");
        QTest::addColumn<bool>("linked");
        QTest::newRow("one call, second name") << false << true;
        QTest::newRow("link way, second name") << true << true;
        QTest::newRow("one call, a copy") << false << false;
        QTest::newRow("link way, a copy") << true << false;
    }
    void secondNameOfTheFileCompletes()
    {
        QFETCH(bool, byLink);
        QFETCH(bool, linked);
        TempFolder dir;
        dir.make("a");
        if (linked)
            QVERIFY(::link(dir.file("a").constData(), dir.file("c").constData()) == 0);
        else
            dir.make("c", "a");
        const platform::FolderHandle folder(dir.path());
        const auto rename = byLink ? platform::renameByLink : platform::renameNoReplace;
        const platform::FsResult result = rename(folder, "a", "c");
        QCOMPARE(result.error, linked ? 0 : EEXIST);
        QCOMPARE(dir.exists("a"), !linked);
        QCOMPARE(dir.contents("c"), QByteArray("a"));
        struct stat st {};
        QVERIFY(::stat(dir.file("c").constData(), &st) == 0);
        QCOMPARE(st.st_nlink, nlink_t(1));
    }

    // A file of another drive that bears the linked file's number, mounted
    // over the new name between the two steps, is another file: the number
    // alone does not make it the link, and the old name stays.
    void sameNumberOnAnotherDriveIsAnotherFile()
    {
        if (::geteuid() != 0)
            MIMOZA_SKIP("needs root, to mount two tmpfs drives");
        TempFolder dir;
        struct Unmount {
            QList<QByteArray> points; // unmounted last first, also when a check fails
            ~Unmount()
            {
                for (auto point = points.crbegin(); point != points.crend(); ++point)
                    ::umount2(point->constData(), MNT_DETACH);
            }
        } mounted;
        for (const char *drive : {"one", "two"}) {
            QVERIFY(::mkdir(dir.file(drive).constData(), 0755) == 0);
            QVERIFY(::mount("tmpfs", dir.file(drive).constData(), "tmpfs", 0, "size=1m") == 0);
            mounted.points.append(dir.file(drive));
        }
        dir.make("one/a", "listed");
        dir.make("two/x", "another drive's");
        struct stat a {};
        struct stat x {};
        QVERIFY(::stat(dir.file("one/a").constData(), &a) == 0);
        QVERIFY(::stat(dir.file("two/x").constData(), &x) == 0);
        QVERIFY2(a.st_ino == x.st_ino && a.st_dev != x.st_dev, "fresh tmpfs drives number alike");
        swapRoot = dir.file("one");
        coverFile = dir.file("two/x");
        afterLinkAction = "cover new";
        mounted.points.append(dir.file("one/c"));
        const platform::FolderHandle folder(dir.file("one"));
        const platform::FsResult result = platform::renameByLink(folder, "a", "c");
        QCOMPARE(dir.contents("one/c"), QByteArray("another drive's")); // covered
        QCOMPARE(result.failure, FsFailure::ChangedMeanwhile);
        QCOMPARE(dir.contents("one/a"), QByteArray("listed"));
    }

    // How the link way reads each refusal of the link.
    void linkRefusals_data()
    {
        QTest::addColumn<int>("renameError");
        QTest::addColumn<int>("linkError");
        QTest::addColumn<int>("unlinkError");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("error");
        // The caller owns the file, so an EPERM is the file system's.
        QTest::newRow("no hard links (EPERM)")
            << int(ENOSYS) << int(EPERM) << 0 << int(FsFailure::NoSafeRename) << int(EPERM);
        QTest::newRow("no hard links (ENOSYS)")
            << int(ENOSYS) << int(ENOSYS) << 0 << int(FsFailure::NoSafeRename) << int(ENOSYS);
        QTest::newRow("no hard links (EOPNOTSUPP)")
            << int(EOPNOTSUPP) << int(EOPNOTSUPP) << 0 << int(FsFailure::NoSafeRename)
            << int(EOPNOTSUPP);
        QTest::newRow("forbidden character")
            << int(EINVAL) << int(EINVAL) << 0 << int(FsFailure::Error) << int(EINVAL);
        QTest::newRow("drive full")
            << int(EINVAL) << int(ENOSPC) << 0 << int(FsFailure::Error) << int(ENOSPC);
        QTest::newRow("not found, yet there")
            << int(ENOENT) << 0 << 0 << int(FsFailure::StoppedAnswering) << int(ENOENT);
    }
    void linkRefusals()
    {
        QFETCH(int, renameError);
        QFETCH(int, linkError);
        QFETCH(int, unlinkError);
        QFETCH(int, failure);
        QFETCH(int, error);
        forcedRename = renameError;
        forcedLink = linkError;
        forcedUnlink = unlinkError;
        TempFolder dir;
        dir.make("a");
        const platform::FolderHandle folder(dir.path());
        const platform::FsResult result = platform::renameNoReplace(folder, "a", "c");
        QCOMPARE(int(result.failure), failure);
        QCOMPARE(result.error, error);
        QCOMPARE(result.fileSystem.isEmpty(), result.failure != FsFailure::NoSafeRename);
        QCOMPARE(dir.contents("a"), QByteArray("a"));
        QVERIFY(!dir.exists("c"));
    }

    // A kernel file system that has the no-replace flag answers EINVAL for a
    // name it does not allow; with no hard links either, the name is the
    // reason, not the file system.
    void kernelFileSystemEinvalIsTheName()
    {
        forcedRename = EINVAL;
        forcedLink = EPERM;
        TempFolder dir;
        dir.make("a");
        const platform::FolderHandle folder(dir.path());
        QVERIFY(!platform::fileSystemName(folder).startsWith(QLatin1String("fuse")));
        QCOMPARE(platform::renameNoReplace(folder, "a", "c").error, EINVAL);
        QCOMPARE(platform::renameNoReplace(folder, "a", "c").failure, FsFailure::Error);
    }

    // The kernel's protection of hard links refuses a user a link to another
    // user's file: that is "not permitted", not a file system without links.
    void protectedHardLinkIsNotPermitted()
    {
        if (::geteuid() != 0)
            MIMOZA_SKIP("needs root, to act as another user on a root-owned file");
        // The protection is the kernel's, for the whole machine and not
        // per namespace: turned on for this case where it is off, then back.
        struct Setting {
            QByteArray was;
            bool write(const QByteArray &value) const
            {
                QFile file(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
                return file.open(QIODevice::WriteOnly) && file.write(value) == value.size();
            }
            ~Setting()
            {
                if (!was.isEmpty() && was != "1")
                    write(was);
            }
        } setting;
        QFile current(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
        if (!current.open(QIODevice::ReadOnly))
            MIMOZA_SKIP("fs.protected_hardlinks cannot be read");
        setting.was = current.readAll().trimmed();
        if (setting.was != "1" && !setting.write("1"))
            MIMOZA_SKIP("fs.protected_hardlinks is off here and cannot be turned on");
        forcedRename = EINVAL;
        TempFolder dir;
        QVERIFY(::chmod(dir.path().constData(), 01777) == 0); // a shared folder
        dir.make("a");
        QVERIFY(::chmod(dir.file("a").constData(), 0644) == 0);
        const platform::FolderHandle folder(dir.path());
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(100);
            const platform::FsResult result = platform::renameNoReplace(folder, "a", "c");
            ::_exit(result.failure == FsFailure::Error ? result.error : 101);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), EPERM);
        QCOMPARE(dir.contents("a"), QByteArray("a"));
        QVERIFY(!dir.exists("c"));
    }

    // A read error part-way gives no files at all, and the error.
    void listingCutShortListsNothing_data()
    {
        QTest::addColumn<int>("reads");
        QTest::newRow("first read fails") << 0;
        QTest::newRow("fails after some entries") << 3;
    }
    void listingCutShortListsNothing()
    {
        QFETCH(int, reads);
        TempFolder dir;
        for (const char *name : {"a", "b", "c", "d", "e"})
            dir.make(name);
        readsBeforeError = reads;
        const auto listing = platform::listFolder(dir.path(), platform::EntryKind::Files);
        QCOMPARE(listing.error, EIO);
        QVERIFY(listing.entries.empty());
        QVERIFY(!listing.folder.isOpen());

        readsBeforeError = -1;
        platform::FileList list;
        QVERIFY(list.setPath(dir.path()) == 0);
        QCOMPARE(list.count(), qint16(5));
        QVERIFY(list.folder().isOpen());
        readsBeforeError = reads;
        QCOMPARE(list.setPath(dir.path()), EIO);
        QCOMPARE(list.count(), qint16(0));
        QVERIFY(!list.folder().isOpen());
    }

    // The listing of both kinds reads the folder once and gives each kind as
    // its own listing does, links followed and dot-entries hidden; a reading
    // cut short gives neither kind. The file list takes it as setPath would.
    void contentsListBothKindsInOnePass_data()
    {
        QTest::addColumn<int>("reads");
        QTest::newRow("read whole") << -1;
        QTest::newRow("first read fails") << 0;
        QTest::newRow("fails after some entries") << 4;
    }
    void contentsListBothKindsInOnePass()
    {
        QFETCH(int, reads);
        TempFolder dir;
        for (const char *name : {"b.txt", "A.txt", ".hidden"})
            dir.make(name);
        for (const char *name : {"Sub", "a-folder", ".dotfolder"})
            QVERIFY(::mkdir(dir.file(name).constData(), 0755) == 0);
        QVERIFY(::symlink("b.txt", dir.file("link-to-file").constData()) == 0);
        QVERIFY(::symlink("Sub", dir.file("link-to-folder").constData()) == 0);
        QVERIFY(::symlink("nowhere", dir.file("dangling").constData()) == 0);
        QVERIFY(::mkfifo(dir.file("pipe").constData(), 0644) == 0);

        readdirCalls = 0;
        const auto files = platform::listFolder(dir.path(), platform::EntryKind::Files);
        const int onePass = readdirCalls;
        const auto folders = platform::listFolder(dir.path(), platform::EntryKind::Folders);
        readdirCalls = 0;
        readsBeforeError = reads;
        platform::FolderContents contents = platform::listFolderContents(dir.path());
        if (reads < 0) {
            QCOMPARE(readdirCalls, onePass);
            QCOMPARE(contents.error, 0);
            QCOMPARE(names(contents.files), (QList<QByteArray>{"A.txt", "b.txt", "link-to-file"}));
            QCOMPARE(names(contents.files), names(files.entries));
            QCOMPARE(names(contents.folders),
                     (QList<QByteArray>{"a-folder", "link-to-folder", "Sub"}));
            QCOMPARE(names(contents.folders), names(folders.entries));
            QVERIFY(contents.folder.isAt(dir.path()));
        } else {
            QCOMPARE(contents.error, EIO);
            QVERIFY(contents.files.empty());
            QVERIFY(contents.folders.empty());
            QVERIFY(!contents.folder.isOpen());
        }

        platform::FileList list;
        QCOMPARE(list.setListing(dir.path() + "/", contents.take(platform::EntryKind::Files)),
                 reads < 0 ? 0 : EIO);
        QCOMPARE(list.path(), dir.path());
        QCOMPARE(list.count(), qint16(reads < 0 ? 3 : 0));
        QCOMPARE(list.folder().isAt(dir.path()), reads < 0);
    }

    // The file list keeps the folder it read open, and lets it go when it
    // lists another.
    void fileListKeepsItsFolder()
    {
        TempFolder dir;
        QVERIFY(::mkdir(dir.file("one").constData(), 0755) == 0);
        QVERIFY(::mkdir(dir.file("two").constData(), 0755) == 0);
        platform::FileList list;
        QCOMPARE(list.setPath(dir.file("one")), 0);
        const int firstFd = list.folder().fd();
        QVERIFY(list.folder().isAt(dir.file("one")));
        QVERIFY(!list.folder().isAt(dir.file("two")));
        QCOMPARE(list.setPath(dir.file("two")), 0);
        QVERIFY(list.folder().isAt(dir.file("two")));
        QVERIFY(::fcntl(firstFd, F_GETFD) == -1 || list.folder().fd() == firstFd);
        // Swapped under the same path: no longer that folder.
        QVERIFY(::rename(dir.file("two").constData(), dir.file("two.old").constData()) == 0);
        QVERIFY(::mkdir(dir.file("two").constData(), 0755) == 0);
        QVERIFY(!list.folder().isAt(dir.file("two")));
    }

    // No system text in English ever reaches a message: each error either
    // has its sentence, or is named by its symbol.
    void everyErrorSaysItInJapanese()
    {
        for (int error = 1; error < 134; ++error) {
            for (auto operation :
                 {platform::FileOperation::Reading, platform::FileOperation::Renaming}) {
                const QString text = platform::errorText(error, operation);
                const QString system = QString::fromLocal8Bit(std::strerror(error));
                QVERIFY2(!text.contains(system), qPrintable(text));
                QVERIFY2(text.endsWith(u'。'), qPrintable(text));
                QVERIFY2(text.front().unicode() > 0x2000, qPrintable(text));
            }
        }
        QCOMPARE(platform::errorText(ETIMEDOUT),
                 QStringLiteral(u"ドライブが応答しません。ネットワークや機器の接続を確かめて"
                                u"ください。"));
    }

    // Every reason pinned to its sentence, for reading a folder and for
    // renaming: a sentence moved to another error would tell a false reason.
    void reasonsAreTheirSentences_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("renaming");
        auto row = [](const char *name, int error, const char16_t *reading,
                      const char16_t *renaming) {
            QTest::newRow(name) << error << QString::fromUtf16(reading)
                                << QString::fromUtf16(renaming);
        };
        row("EEXIST", EEXIST, u"新しい名前のファイルがもうあります。",
            u"新しい名前のファイルがもうあります。");
        row("ENOTEMPTY", ENOTEMPTY, u"新しい名前のファイルがもうあります。",
            u"新しい名前のファイルがもうあります。");
        row("ENOENT", ENOENT, u"見つかりません（もう無いか、名前が変わっています）。",
            u"見つかりません（もう無いか、名前が変わっています）。");
        row("ENOTDIR", ENOTDIR,
            u"フォルダーではありません（もう無いか、ほかのものに置き換えられています）。",
            u"フォルダーではありません（もう無いか、ほかのものに置き換えられています）。");
        row("ENAMETOOLONG", ENAMETOOLONG, u"名前が長すぎて、このドライブでは使えません。",
            u"新しい名前が長すぎて、このドライブでは使えません。短い名前にしてください。");
        row("EBADMSG", EBADMSG, u"ドライブの中身が壊れていて、読めません。",
            u"新しい名前が長すぎて、このドライブでは使えません。短い名前にしてください。");
        row("EFBIG", EFBIG, u"ファイルが大きすぎて、このドライブでは扱えません。",
            u"新しい名前が長すぎて、このドライブでは使えません。短い名前にしてください。");
        row("EUCLEAN", EUCLEAN, u"ドライブの中身が壊れていて、読めません。",
            u"ドライブの中身が壊れていて、読めません。");
        row("EINVAL", EINVAL, u"このドライブがこの操作を受け付けませんでした。",
            u"新しい名前に、このドライブでは使えない文字が入っています（たとえば : ? * \" < > | "
            u"など）。その文字を使わない名前にしてください。");
        row("EILSEQ", EILSEQ, u"このドライブでは扱えない文字の名前です。",
            u"新しい名前に、このドライブでは使えない文字が入っています（たとえば : ? * \" < > | "
            u"など）。その文字を使わない名前にしてください。");
        row("EACCES", EACCES, u"許可されていません（このフォルダーを読む権限がありません）。",
            u"許可されていません（このフォルダーのファイルの名前を変える権限がありません）。");
        row("EPERM", EPERM, u"許可されていません（このフォルダーを読む権限がありません）。",
            u"許可されていません（このファイルの名前を変える権限がありません）。");
        row("EROFS", EROFS, u"書き込みできないドライブです（読み取り専用です）。",
            u"書き込みできないドライブです（読み取り専用です）。");
        row("ENOSPC", ENOSPC, u"ドライブがいっぱいです。空きを作ってから、やり直してください。",
            u"ドライブがいっぱいです。空きを作ってから、やり直してください。");
        row("EDQUOT", EDQUOT,
            u"使える容量の上限に達しています。いらないファイルを消してから、やり直してください。",
            u"使える容量の上限に達しています。いらないファイルを消してから、やり直してください。");
        row("EMLINK", EMLINK,
            u"このファイルにはこれ以上名前を付けられません（リンクの数が上限です）。",
            u"このファイルにはこれ以上名前を付けられません（リンクの数が上限です）。");
        row("EBUSY", EBUSY,
            u"ほかのプログラムが使用中です。そのプログラムを閉じてから、やり直してください。",
            u"ほかのプログラムが使用中です。そのプログラムを閉じてから、やり直してください。");
        row("ETXTBSY", ETXTBSY,
            u"ほかのプログラムが使用中です。そのプログラムを閉じてから、やり直してください。",
            u"ほかのプログラムが使用中です。そのプログラムを閉じてから、やり直してください。");
        row("EIO", EIO,
            u"ドライブの読み書きに失敗しました。ドライブやケーブルの状態を確かめてください。",
            u"ドライブの読み書きに失敗しました。ドライブやケーブルの状態を確かめてください。");
        row("ENOTCONN", ENOTCONN,
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。",
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。");
        row("ECONNABORTED", ECONNABORTED,
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。",
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。");
        row("ECONNRESET", ECONNRESET,
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。",
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。");
        row("ENETDOWN", ENETDOWN,
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。",
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。");
        row("ENETUNREACH", ENETUNREACH,
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。",
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。");
        row("EHOSTUNREACH", EHOSTUNREACH,
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。",
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。");
        row("ETIMEDOUT", ETIMEDOUT,
            u"ドライブが応答しません。ネットワークや機器の接続を確かめてください。",
            u"ドライブが応答しません。ネットワークや機器の接続を確かめてください。");
        row("ESTALE", ESTALE,
            u"フォルダーがほかの場所で消されたか、移されました。フォルダーを開き直してください。",
            u"フォルダーがほかの場所で消されたか、移されました。フォルダーを開き直してください。");
        row("EXDEV", EXDEV, u"別のドライブへは移せません。", u"別のドライブへは移せません。");
        row("ELOOP", ELOOP, u"リンクがたどれません（リンクが多すぎるか、輪になっています）。",
            u"リンクがたどれません（リンクが多すぎるか、輪になっています）。");
        row("EMFILE", EMFILE,
            u"開いているファイルが多すぎます。ほかのプログラムを閉じてから、やり直してください。",
            u"開いているファイルが多すぎます。ほかのプログラムを閉じてから、やり直してください。");
        row("ENFILE", ENFILE,
            u"開いているファイルが多すぎます。ほかのプログラムを閉じてから、やり直してください。",
            u"開いているファイルが多すぎます。ほかのプログラムを閉じてから、やり直してください。");
        row("ENOMEM", ENOMEM,
            u"メモリーが足りません。ほかのプログラムを閉じてから、やり直してください。",
            u"メモリーが足りません。ほかのプログラムを閉じてから、やり直してください。");
        row("outside the table", ENOKEY, u"予期しないエラーです（ENOKEY）。",
            u"予期しないエラーです（ENOKEY）。");
    }
    void reasonsAreTheirSentences()
    {
        QFETCH(int, error);
        QFETCH(QString, reading);
        QFETCH(QString, renaming);
        QCOMPARE(platform::errorText(error, platform::FileOperation::Reading), reading);
        QCOMPARE(platform::errorText(error, platform::FileOperation::Renaming), renaming);
        QCOMPARE(platform::renameFailureText(platform::FsResult::fromErrno(error)), renaming);
    }

    // The reasons that are no errno, each pinned to its sentence.
    void renameFailuresAreTheirSentences_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        auto row = [](const char *name, FsFailure failure, int error, const char16_t *text) {
            QTest::newRow(name) << int(failure) << error << QString::fromUtf16(text);
        };
        row("changed meanwhile", FsFailure::ChangedMeanwhile, 0,
            u"名前を変えている間に、ほかのプログラムがこのファイルを置き換えたか消したため、"
            u"ここで止めました。ファイルは失われていません。");
        row("stopped answering", FsFailure::StoppedAnswering, ENOENT,
            u"ドライブが応答しなくなりました（ファイルは元の名前のまま残っています）。"
            u"ネットワークや機器の接続を確かめてください。");
        row("no safe rename", FsFailure::NoSafeRename, EPERM,
            u"このドライブの形式（fuse.fusefat）では、ほかのファイルを置き換えるおそれなしに"
            u"名前を変えることができません。ファイルを別の形式のドライブにコピーしてから"
            u"変換するか、このドライブをカーネル標準のドライバーでマウントし直してください。");
        row("now a folder", FsFailure::NowAFolder, 0,
            u"一覧を表示した後で、この名前はフォルダーに置き換えられています。"
            u"フォルダーの名前は変えません。");
        row("not as listed", FsFailure::NotAsListed, 0,
            u"一覧を表示した後で、この名前のファイルがほかのファイルに置き換えられたか、"
            u"書き換えられました。表示していないファイルの名前は変えません。"
            u"フォルダーを開き直してください。");
        row("second name left", FsFailure::SecondNameLeft, ENOTCONN,
            u"ドライブとの接続が切れています。ネットワークや機器の接続を確かめてください。"
            u"このファイルには、新しい名前のほかに「.mimoza-aside-7-1」という名前も"
            u"残っていることがあります（同じファイルの二つの名前です）。");
        row("kept aside", FsFailure::KeptAside, 0,
            u"名前を変えている間に、ほかのプログラムが元の名前でファイルを保存しました。"
            u"そのファイルは「.mimoza-aside-7-1」という名前で残しています"
            u"（同じフォルダーの隠しファイルです）。ファイルは失われていません。");
    }
    void renameFailuresAreTheirSentences()
    {
        QFETCH(int, failure);
        QFETCH(int, error);
        QFETCH(QString, text);
        const platform::FsResult result{FsFailure(failure), error, QStringLiteral("fuse.fusefat"),
                                        ".mimoza-aside-7-1"};
        QCOMPARE(platform::renameFailureText(result), text);
    }

    // How a message quotes a name: whole up to QuotedLength characters, else
    // its first 32 and last 31 around "…", never splitting a character;
    // control characters by name.
    void quotedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        const QString a32(32, u'a');
        const QString z31(31, u'z');
        QTest::newRow("short name whole")
            << QStringLiteral(u"写真/2023 旅行.jpg") << QStringLiteral(u"写真/2023 旅行.jpg");
        QTest::newRow("64 characters whole") << QString(64, u'a') << QString(64, u'a');
        QTest::newRow("65 cut in the middle")
            << a32 + QStringLiteral(u"bc") + z31 << a32 + QStringLiteral(u"…") + z31;
        QTest::newRow("100,000 characters: start and end kept")
            << QStringLiteral(u"S") + QString(99998, u'x') + QStringLiteral(u"E")
            << QStringLiteral(u"S") + QString(31, u'x') + QStringLiteral(u"…") + QString(30, u'x') +
                   QStringLiteral(u"E");
        // 😀 is two UTF-16 units and one character.
        QTest::newRow("a character beyond U+FFFF counts once")
            << QStringLiteral(u"😀").repeated(64) << QStringLiteral(u"😀").repeated(64);
        QTest::newRow("a character beyond U+FFFF is never cut")
            << QString(31, u'a') + QStringLiteral(u"😀") + QString(40, u'm') + QStringLiteral(u"😀") +
                   QString(30, u'z')
            << QString(31, u'a') + QStringLiteral(u"😀…😀") + QString(30, u'z');
        QTest::newRow("letter kept with its mark")
            << QString(31, u'a') + QStringLiteral(u"e\u0301") + QString(40, u'm') +
                   QStringLiteral(u"e\u0301") + QString(29, u'z')
            << QString(31, u'a') + QStringLiteral(u"…e\u0301") + QString(29, u'z');
        QTest::newRow("control characters by name")
            << QStringLiteral(u"a\nb\tc\x1b\x7f") + QChar(0x9b)
            << QStringLiteral(u"a【改行】b【タブ】c【ESC】【DEL】【U+009B】");
        QTest::newRow("a control character as wide as its name, never cut")
            << QString(28, u'a') + QStringLiteral(u"\n\n") + QString(100, u'm') + z31
            << QString(28, u'a') + QStringLiteral(u"【改行】…") + z31;
        QTest::newRow("a name of line breaks no longer than any other")
            << QString(100000, u'\n')
            << QStringLiteral(u"【改行】").repeated(8) + QStringLiteral(u"…") +
                   QStringLiteral(u"【改行】").repeated(7);
    }
    void quotedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(platform::quoted(name), shown);
        QCOMPARE(platform::quoted(name.toUtf8()), shown);
    }

    void quotedNameShowsInvalidBytes()
    {
        QCOMPARE(platform::quoted(QByteArray("caf\xe9\n.txt")),
                 QStringLiteral(u"caf\ufffd【改行】.txt"));
    }

    // A message box shows its text as it is: a file named "<b>bold.txt" is
    // not shown in bold as "bold.txt", and the line breaks stay.
    void messageBoxShowsPlainText()
    {
        const QString text = QStringLiteral(u"「<b>bold.txt」を変換できませんでした。\n理由: x");
        QString shownFormat;
        QString shownText;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                if (label->text() == text)
                    shownFormat = label->textFormat() == Qt::PlainText ? QStringLiteral("plain")
                                                                       : QStringLiteral("rich");
                shownText += label->text();
            }
            box->accept();
        });
        platform::QtDesktop desktop;
        desktop.messageBox({text, platform::MessageIcon::Stop, QStringLiteral(u"変換エラー")});
        QCOMPARE(shownFormat, QStringLiteral("plain"));
        QVERIFY(shownText.contains(text));
    }

    // Each icon of the design is the box's own icon of that meaning: a
    // failure stops, a notice exclaims, the help asks.
    void messageBoxShowsItsIcon_data()
    {
        QTest::addColumn<platform::MessageIcon>("icon");
        QTest::addColumn<QMessageBox::Icon>("shown");
        QTest::newRow("none") << platform::MessageIcon::None << QMessageBox::NoIcon;
        QTest::newRow("stop") << platform::MessageIcon::Stop << QMessageBox::Critical;
        QTest::newRow("question") << platform::MessageIcon::Question << QMessageBox::Question;
        QTest::newRow("exclamation") << platform::MessageIcon::Exclamation << QMessageBox::Warning;
    }
    void messageBoxShowsItsIcon()
    {
        QFETCH(platform::MessageIcon, icon);
        QFETCH(QMessageBox::Icon, shown);
        int seen = -1;
        QTimer::singleShot(0, [&] {
            // Whatever is shown is closed, so that the run never waits.
            QWidget *shownBox = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(shownBox))
                seen = box->icon();
            if (shownBox)
                shownBox->close();
        });
        platform::QtDesktop desktop;
        desktop.messageBox({QStringLiteral("text"), icon, QStringLiteral("title")});
        QCOMPARE(seen, int(shown));
    }

    void listsVisibleFilesByName()
    {
        TempFolder dir;
        for (const char *name : {"b.txt", "A.txt", "a.txt", "C.txt", ".hidden", "caf\xe9"})
            dir.make(name);
        QVERIFY(::mkdir(dir.file("folder").constData(), 0755) == 0);
        QVERIFY(::mkdir(dir.file(".dotfolder").constData(), 0755) == 0);
        QVERIFY(::symlink("b.txt", dir.file("link-to-file").constData()) == 0);
        QVERIFY(::symlink("folder", dir.file("link-to-folder").constData()) == 0);
        QVERIFY(::symlink("nowhere", dir.file("dangling").constData()) == 0);

        const auto files = platform::listFolder(dir.path(), platform::EntryKind::Files);
        QCOMPARE(files.error, 0);
        // Case-insensitive; equal names in byte order; invalid UTF-8 kept as it is.
        QCOMPARE(names(files.entries), (QList<QByteArray>{"A.txt", "a.txt", "b.txt", "C.txt",
                                                          "caf\xe9", "link-to-file"}));
        QCOMPARE(files.entries[4].display(), QStringLiteral(u"caf\uFFFD"));

        const auto folders = platform::listFolder(dir.path(), platform::EntryKind::Folders);
        QCOMPARE(names(folders.entries), (QList<QByteArray>{"folder", "link-to-folder"}));

        QCOMPARE(platform::listFolder(dir.file("nope"), platform::EntryKind::Files).error, ENOENT);
    }

    // Listed names share their memory, yet each one stands alone: it ends in
    // a zero where a system call reads it, a change to one leaves the others
    // as they were, and a name kept outlives the listing it came from.
    void listedNamesStandAlone()
    {
        TempFolder dir;
        QList<QByteArray> made;
        for (int i = 0; i < 3000; ++i) // more than one block of names
            made.append(QByteArray("name-") + QByteArray::number(i).rightJustified(4, '0'));
        for (const QByteArray &name : made)
            dir.make(name, "");
        QByteArray kept;
        {
            auto listing = platform::listFolder(dir.path(), platform::EntryKind::Files);
            QCOMPARE(names(listing.entries), made);
            for (const platform::FolderEntry &entry : listing.entries)
                QCOMPARE(qsizetype(std::strlen(entry.name.constData())), entry.name.size());
            listing.entries[0].name.append("-changed");
            listing.entries[2].name[0] = 'N';
            QCOMPARE(listing.entries[0].name, QByteArray("name-0000-changed"));
            QCOMPARE(listing.entries[1].name, QByteArray("name-0001"));
            QCOMPARE(listing.entries[2].name, QByteArray("Name-0002"));
            QCOMPARE(listing.entries[3].name, QByteArray("name-0003"));
            kept = listing.entries[1].name;
        }
        QCOMPARE(kept, QByteArray("name-0001"));
        kept.append("+more"); // the last holder of its block may grow in place
        QCOMPARE(kept, QByteArray("name-0001+more"));
        QCOMPARE(kept.constData()[kept.size()], '\0');
    }

    void fileListStopsAt32767()
    {
        TempFolder dir;
        for (int i = 0; i < 32768; ++i)
            dir.make(QByteArray("f") + QByteArray::number(i).rightJustified(5, '0'), "");
        platform::FileList list;
        QCOMPARE(list.setPath(dir.path() + "/"), 0);
        QCOMPARE(list.count(), qint16(32767));
        QCOMPARE(list.entry(0), QByteArray("f00000"));
        QCOMPARE(list.entry(32766), QByteArray("f32766"));
        QCOMPARE(list.path(), dir.path()); // no trailing "/"
    }

    void paths_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("normalized");
        QTest::addColumn<QByteArray>("parent");
        QTest::newRow("root") << QByteArray("/") << QByteArray("/") << QByteArray("/");
        QTest::newRow("trailing slashes")
            << QByteArray("/a/b//") << QByteArray("/a/b") << QByteArray("/a");
        QTest::newRow("doubled") << QByteArray("//a//b") << QByteArray("/a/b") << QByteArray("/a");
        QTest::newRow("top folder") << QByteArray("/a") << QByteArray("/a") << QByteArray("/");
    }
    void paths()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, normalized);
        QFETCH(QByteArray, parent);
        QCOMPARE(platform::normalizedPath(path), normalized);
        QCOMPARE(platform::parentPath(normalized), parent);
    }

    void driveHoldingTakesLongestMount()
    {
        const QList<platform::Drive> drives{{QStringLiteral("/"), {}},
                                            {QStringLiteral("/home"), {}},
                                            {QStringLiteral("/home/u/usb"), {}}};
        QCOMPARE(platform::driveHolding(drives, "/home/u/x"), QStringLiteral("/home"));
        QCOMPARE(platform::driveHolding(drives, "/home/u/usb"), QStringLiteral("/home/u/usb"));
        QCOMPARE(platform::driveHolding(drives, "/home2/x"), QStringLiteral("/"));
        QCOMPARE(platform::driveHolding(drives, "/home/u/usb2"), QStringLiteral("/home"));
    }

    // A small mount table in the kernel's format, read by libmount; "@" stands
    // for a temporary folder that holds the fake devices, udev's label links
    // and a libblkid cache file.
    void drivesFromMountTable_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArrayList>("drives"); // path, or path|volume name
        QTest::newRow("a desktop")
            << QByteArray("21 1 0:20 / /proc rw - proc proc rw\n"
                          "22 1 0:21 / /sys rw - sysfs sysfs rw\n"
                          "23 22 0:22 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
                          "24 1 0:6 / /dev rw - devtmpfs udev rw\n"
                          "25 24 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
                          "26 1 0:24 / /run rw - tmpfs tmpfs rw\n"
                          "27 1 8:1 / / rw - ext4 @/dev/sda1 rw\n"
                          "28 27 8:2 / /home rw - ext4 @/dev/sda2 rw\n"
                          "29 28 0:40 / /home/u/remote rw - fuse.sshfs u@host: rw\n"
                          "30 27 8:17 / /media/u/USB\\040STICK rw - vfat @/dev/sdb1 rw\n"
                          "31 27 8:33 / /mnt/backup rw - ext4 @/dev/sdc1 rw\n"
                          "32 27 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
                          "33 27 0:41 / /mnt/share rw - nfs4 server:/export rw\n"
                          "34 27 0:42 / /tmp rw - tmpfs tmpfs rw\n"
                          "35 26 0:43 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                          "36 27 0:44 / /media/sf_share rw - vboxsf share rw\n"
                          "37 28 0:45 / /home/u/Private rw - fuse.encfs encfs rw\n"
                          "38 27 0:46 / /mnt/bound rw - fuse /srv/photos rw\n")
            << QByteArrayList{"/",
                              "/home",
                              "/home/u/Private",
                              "/home/u/remote",
                              "/media/sf_share",
                              "/media/u/USB STICK|USB STICK",
                              "/mnt/backup|Backup",
                              "/mnt/bound",
                              "/mnt/share"};
        // libmount counts these as pseudo file systems, yet users keep their
        // files in them: each is a drive.
        QTest::newRow("kinds that hold users' files")
            << QByteArray("27 1 8:1 / / rw - ext4 @/dev/sda1 rw\n"
                          "50 27 0:50 / /srv/overlay rw - overlay overlay rw\n"
                          "51 27 0:51 / /mnt/host rw - virtiofs hostshare rw\n"
                          "52 27 0:52 / /media/sf_docs rw - vboxsf docs rw\n"
                          "53 27 0:53 / /home/u/Secret rw - fuse.encfs encfs rw\n"
                          "54 27 0:54 / /home/u/archive rw - fuse.archivemount archivemount rw\n"
                          "55 27 0:55 / /home/u/.avfs rw - fuse.avfsd avfsd rw\n"
                          "56 27 0:56 / /home/u/ro rw - fuse.rofiles-fuse rofiles-fuse rw\n"
                          "57 27 0:57 / /mnt/bindfs rw - fuse /srv/data rw\n"
                          "58 27 0:58 / /mnt/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n")
            << QByteArrayList{"/",           "/home/u/.avfs",  "/home/u/Secret", "/home/u/archive",
                              "/home/u/ro",  "/media/sf_docs", "/mnt/bindfs",    "/mnt/host",
                              "/srv/overlay"};
        QTest::newRow("a folder mounted twice")
            << QByteArray("27 1 8:1 / / rw - ext4 @/dev/sda1 rw\n"
                          "30 27 8:17 / /mnt/backup rw - vfat @/dev/sdb1 rw\n"
                          "31 30 8:33 / /mnt/backup rw - ext4 @/dev/sdc1 rw\n"
                          "40 27 0:26 / /dev/pts rw - devpts devpts rw\n"
                          "41 40 0:27 / /dev/pts rw - devpts devpts rw\n")
            << QByteArrayList{"/", "/mnt/backup|Backup"};
        QTest::newRow("no root in the table")
            << QByteArray("21 1 0:20 / /proc rw - proc proc rw\n"
                          "30 1 8:17 / /data rw - xfs @/dev/sdd1 rw\n")
            << QByteArrayList{"/", "/data"};
        QTest::newRow("no table") << QByteArray() << QByteArrayList{"/"};
    }
    void drivesFromMountTable()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArrayList, drives);
        TempFolder dir;
        QVERIFY(::mkdir(dir.file("by-label").constData(), 0755) == 0);
        QVERIFY(::mkdir(dir.file("dev").constData(), 0755) == 0);
        for (const char *device : {"dev/sda1", "dev/sda2", "dev/sdb1", "dev/sdc1", "dev/sdd1"})
            dir.make(device); // libblkid keeps no entry for a device that is not there
        // udev escapes the blank of a label in its link's name.
        QVERIFY(::symlink("../dev/sdb1", dir.file("by-label/USB\\x20STICK").constData()) == 0);
        dir.make("blkid.tab", "<device DEVNO=\"0x0821\" TIME=\"1700000000.1\" LABEL=\"Backup\" "
                              "TYPE=\"ext4\">" +
                                  dir.file("dev/sdc1") + "</device>\n");
        const QByteArray tableFile = table.isEmpty() ? dir.file("missing") : dir.file("mountinfo");
        if (!table.isEmpty())
            dir.make("mountinfo", QByteArray(table).replace('@', dir.path()));

        const platform::VolumeLabels labels(dir.file("by-label"), dir.file("blkid.tab"));
        QByteArrayList got;
        for (const platform::Drive &d : platform::drivesFromMountTable(tableFile, labels))
            got.append((d.volumeName.isEmpty() ? d.path : d.path + u'|' + d.volumeName).toUtf8());
        QCOMPARE(got, drives);
    }

    void systemDrivesHoldNoPseudoFileSystems()
    {
        const QList<platform::Drive> drives = platform::SystemDrives().drives();
        QVERIFY(std::any_of(drives.cbegin(), drives.cend(),
                            [](const platform::Drive &d) { return d.path == QLatin1String("/"); }));
        for (const platform::Drive &d : drives)
            QVERIFY2(!d.path.startsWith(QLatin1String("/proc")) &&
                         !d.path.startsWith(QLatin1String("/sys")) &&
                         d.path != QLatin1String("/dev"),
                     qPrintable(d.path));
    }

    void timedCallGivesTheAnswer()
    {
        const auto answer = platform::callWithin(std::chrono::milliseconds(2000), [] {
            return std::make_unique<int>(7); // a result that can only be moved
        });
        QVERIFY(answer.has_value());
        QCOMPARE(**answer, 7);
    }

    // A call that blocks past the limit is given up; when it ends at last, its
    // answer is destroyed on its own thread and never reaches the caller.
    void timedCallDropsALateAnswer()
    {
        struct Late {
            std::shared_ptr<std::promise<std::thread::id>> destroyedOn;
            Late(std::shared_ptr<std::promise<std::thread::id>> p) : destroyedOn(std::move(p)) {}
            Late(Late &&other) noexcept = default;
            ~Late()
            {
                if (destroyedOn)
                    destroyedOn->set_value(std::this_thread::get_id());
            }
        };
        auto release = std::make_shared<std::promise<void>>();
        auto destroyed = std::make_shared<std::promise<std::thread::id>>();
        std::future<std::thread::id> destroyedOn = destroyed->get_future();
        const auto answer = platform::callWithin(
            std::chrono::milliseconds(50), [wait = release->get_future().share(), destroyed] {
                wait.wait(); // a drive that does not answer until released
                return Late(destroyed);
            });
        QVERIFY(!answer.has_value());
        release->set_value();
        QCOMPARE(destroyedOn.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        QVERIFY(destroyedOn.get() != std::this_thread::get_id());
    }

    // While a given-up look still waits on a drive, a look at any path on
    // the same mount is told at once that the drive does not answer, without
    // being run; paths on other mounts are looked at as ever; and once the
    // waiting look ends, the drive is asked again. Here /proc stands for the
    // drive (it is a mount of its own everywhere).
    void timedCallAsksAWaitedDriveNothing_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the same path") << QByteArray("/proc/self") << true;
        QTest::newRow("another path on the drive") << QByteArray("/proc/cpuinfo") << true;
        QTest::newRow("the drive's top") << QByteArray("/proc") << true;
        QTest::newRow("a name that only starts alike") << QByteArray("/procedures") << false;
        QTest::newRow("the drive that holds it") << QByteArray("/") << false;
    }
    void timedCallAsksAWaitedDriveNothing()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, refused);
        auto release = std::make_shared<std::promise<void>>();
        const auto waiting =
            platform::callWithin(std::chrono::milliseconds(50),
                                 [wait = release->get_future().share()] {
                                     wait.wait(); // a drive that does not answer until released
                                     return 1;
                                 },
                                 {"/proc/self"});
        QVERIFY(!waiting.has_value());
        auto ran = std::make_shared<std::atomic<bool>>(false);
        const auto look = [ran] {
            *ran = true;
            return 2;
        };
        const auto answer = platform::callWithin(std::chrono::milliseconds(2000), look, {path});
        release->set_value();
        QCOMPARE(answer.has_value(), !refused);
        QCOMPARE(ran->load(), !refused);

        // The waiting look has ended: the drive is asked again.
        QElapsedTimer waited;
        waited.start();
        while (!platform::callWithin(std::chrono::milliseconds(2000), look, {path}) &&
               waited.elapsed() < 10000)
            QTest::qSleep(10);
        QVERIFY(waited.elapsed() < 10000);
    }

    // The order a user sees depends on the locale: accents sort with their
    // letter in English and Japanese, and Japanese sorts kanji by reading
    // (亜 "a" before 一 "ichi"), where other locales keep the code order. In
    // every locale the case is ignored, and names equal but for case keep
    // byte order. The rows set the locale the program's collator follows;
    // the row "environment" takes it from LC_ALL, as the program does, and
    // CTest runs it under each of these locales.
    void sortFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << QStringLiteral("C");
        QTest::newRow("en_US") << QStringLiteral("en_US");
        QTest::newRow("ja_JP") << QStringLiteral("ja_JP");
        QTest::newRow("environment") << QString();
    }
    void sortFollowsTheLocale()
    {
        QFETCH(QString, locale);
        const std::map<QString, QList<QByteArray>> expected{
            {QStringLiteral("C"),
             {"A.txt", "a.txt", "b.txt", "cafz", "caf\xc3\xa9", "\xe4\xb8\x80", "\xe4\xba\x9c"}},
            {QStringLiteral("en_US"),
             {"A.txt", "a.txt", "b.txt", "caf\xc3\xa9", "cafz", "\xe4\xb8\x80", "\xe4\xba\x9c"}},
            {QStringLiteral("ja_JP"),
             {"A.txt", "a.txt", "b.txt", "caf\xc3\xa9", "cafz", "\xe4\xba\x9c", "\xe4\xb8\x80"}},
        };
        if (locale.isEmpty()) {
            // The environment's locale must be installed, as on a user's desktop.
            QByteArray wanted = qgetenv("LC_ALL");
            for (const char *next : {"LC_COLLATE", "LANG"})
                wanted = wanted.isEmpty() ? qgetenv(next) : wanted;
            if (!wanted.isEmpty())
                QVERIFY2(std::setlocale(LC_COLLATE, nullptr) == wanted, wanted.constData());
            locale = QLocale::system().name();
            if (expected.count(locale) == 0)
                MIMOZA_SKIP("no order written out for this locale");
        } else {
            QLocale::setDefault(QLocale(locale));
        }
        struct RestoreLocale {
            ~RestoreLocale() { QLocale::setDefault(QLocale::system()); }
        } restore;
        QVERIFY2(expected.count(locale) == 1, qPrintable(locale));

        TempFolder dir;
        const QList<QByteArray> &order = expected.at(locale);
        for (auto it = order.crbegin(); it != order.crend(); ++it)
            dir.make(*it);
        QCOMPARE(names(platform::listFolder(dir.path(), platform::EntryKind::Files).entries),
                 order);
    }

    // A folder larger than the list chooses its first names before sorting
    // them: the result is the head of the full sort, in the same order, also
    // where the cut falls between names that differ only by case, and in
    // each locale the order follows.
    void keepingTheFirstMatchesTheFullSort_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("keep");
        for (const char *locale : {"C", "en_US", "ja_JP"}) {
            const QString name = QString::fromLatin1(locale);
            QTest::addRow("%s, above the limit", locale) << name << 80 << 21;
            QTest::addRow("%s, one above the limit", locale) << name << 22 << 21;
            QTest::addRow("%s, at the limit", locale) << name << 21 << 21;
            QTest::addRow("%s, below the limit", locale) << name << 13 << 21;
            QTest::addRow("%s, keep one", locale) << name << 80 << 1;
        }
    }
    void keepingTheFirstMatchesTheFullSort()
    {
        QFETCH(QString, locale);
        QFETCH(int, count);
        QFETCH(int, keep);
        QLocale::setDefault(QLocale(locale));
        struct RestoreLocale {
            ~RestoreLocale() { QLocale::setDefault(QLocale::system()); }
        } restore;

        // Pairs of names equal but for case, so that an odd limit cuts a pair.
        static const char *const stems[] = {
            "a",   "b", "caf\xc3\xa9", "\xe5\x86\x99\xe7\x9c\x9f", "\xe3\x83\xa1\xe3\x83\xa2",
            "img", "z"};
        QList<QByteArray> names;
        for (int i = 0; names.size() < count; ++i) {
            const QByteArray stem = QByteArray(stems[i % 7]) + QByteArray::number(i) + ".txt";
            names.append(stem);
            if (names.size() < count)
                names.append(QString::fromUtf8(stem).toUpper().toUtf8());
        }
        // readdir's order is no order at all.
        std::mt19937 random(std::uint32_t(count * 31 + keep));
        std::shuffle(names.begin(), names.end(), random);
        const auto entriesOf = [](const QList<QByteArray> &list) {
            std::vector<platform::FolderEntry> entries;
            for (const QByteArray &name : list)
                entries.push_back({name});
            return entries;
        };

        std::vector<platform::FolderEntry> full = entriesOf(names);
        platform::sortEntries(full);
        std::vector<platform::FolderEntry> kept = entriesOf(names);
        platform::sortEntries(kept, std::size_t(keep));
        QCOMPARE(this->names(kept), this->names(full).mid(0, keep));
    }

    // Outside the C locale the order is the one Qt's collator gives (case
    // ignored, accents and widths not, digits one by one, punctuation
    // counted), equal keys kept apart by the names' bytes, where the keys are
    // made without it: each name below tells a wrong setting or locale. The
    // row "environment" takes the locale from LC_ALL, LC_COLLATE or LANG, as
    // the program does; CTest runs it under each locale it sorts in but C.
    void sortMatchesQtsCollator_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char *locale : {"ja_JP", "en_US", "sv_SE", "tr_TR", "zh_TW"})
            QTest::newRow(locale) << QString::fromLatin1(locale);
        // The C locale has an order of its own (sortFollowsTheLocale).
        if (QLocale().collation().language() != QLocale::C)
            QTest::newRow("environment") << QString();
    }
    void sortMatchesQtsCollator()
    {
        QFETCH(QString, locale);
        if (!locale.isEmpty())
            QLocale::setDefault(QLocale(locale));
        struct RestoreLocale {
            ~RestoreLocale() { QLocale::setDefault(QLocale::system()); }
        } restore;
        QCollator collator;
        QVERIFY(collator.locale().language() != QLocale::C);

        const QList<QByteArray> names{
            // kana and its widths and kinds, kanji by reading, outside the BMP
            "\xe3\x83\xa1\xe3\x83\xa2", "\xe3\x82\x81\xe3\x82\x82", "\xef\xbe\x92\xef\xbe\x93",
            "\xe5\x86\x99\xe7\x9c\x9f", "\xe4\xba\x9c", "\xe4\xb8\x80", "\xf0\xa0\xae\xb7",
            // full-width and half-width Latin and digits, case
            "\xef\xbc\xa1\xef\xbc\xa2\xef\xbc\xa3", "ABC", "abc", "README", "Readme", "readme",
            "\xef\xbc\x92", "2", "file10", "file2", "file1",
            // accents, composed and not, marks in and out of their canonical order
            "caf\xc3\xa9", "cafe\xcc\x81", "cafe", "Caf\xc3\xa9", "caf\xc3\xa8",
            "a\xcc\xa3\xcc\x82", "\xc3\xa2\xcc\xa3", "\xe1\xba\xad", "\xc3\xb6", "o", "z",
            "\xc3\x9f", "ss", "\xc4\xb1", "i", "I", "\xc4\xb0", "\xe4\xb8\xad", "\xe6\x96\x87",
            // punctuation, spaces, a control character, one name the start of another
            "a b", "a-b", "a_b", "a.b", "ab", "a", "(a)", "#1", "~x", "\001a",
            // invalid UTF-8, shown as the same replacement character
            "a\xff", "a\xfe", "\xff\xfe", "a\xef\xbf\xbd"};

        // What the listing sorted by before: Qt's sort keys, ties by bytes.
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QList<QByteArray> expected = names;
        std::sort(expected.begin(), expected.end(), [&](const QByteArray &a, const QByteArray &b) {
            const int c = collator.sortKey(platform::FolderEntry{a}.display())
                              .compare(collator.sortKey(platform::FolderEntry{b}.display()));
            return c != 0 ? c < 0 : a < b;
        });

        QList<QByteArray> shuffled = names;
        std::mt19937 random(7);
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        std::vector<platform::FolderEntry> all, kept;
        for (const QByteArray &name : shuffled) {
            all.push_back({name});
            kept.push_back({name});
        }
        platform::sortEntries(all);
        QCOMPARE(this->names(all), expected);
        platform::sortEntries(kept, 20);
        QCOMPARE(this->names(kept), expected.mid(0, 20));
    }

    // A screen reader asks the name box for a piece of its text around an
    // offset: the character, word, sentence or line at, before or after it.
    // Every question answers (Qt's own line edit never returned from the word
    // at the end), with the piece and where it lies; a word at the end is the
    // last word, a character at the end is nothing. Offsets -1 and -2 stand
    // for the end and the caret (here at the end); one outside the text gets
    // nothing, at -1.
    void nameBoxAnswersEveryTextQuestion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("question"); // 0: at, 1: before, 2: after
        QTest::addColumn<int>("boundary"); // QAccessible::TextBoundaryType
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        enum { At, Before, After };
        const auto row = [](const char *name, const char16_t *text, int question,
                            QAccessible::TextBoundaryType boundary, int offset,
                            const char16_t *piece, int start, int end) {
            QTest::newRow(name) << QString::fromUtf16(text) << question << int(boundary) << offset
                                << QString::fromUtf16(piece) << start << end;
        };
        using A = QAccessible;
        row("character at the start", u"ab cd", At, A::CharBoundary, 0, u"a", 0, 1);
        row("character in the middle", u"ab cd", At, A::CharBoundary, 2, u" ", 2, 3);
        row("character at the end", u"ab cd", At, A::CharBoundary, 5, u"", 5, 5);
        row("character before the end", u"ab cd", Before, A::CharBoundary, 5, u"d", 4, 5);
        row("character after the start", u"ab cd", After, A::CharBoundary, 0, u"b", 1, 2);
        row("character after the end", u"ab cd", After, A::CharBoundary, 5, u"", 5, 5);
        row("word at the start", u"ab cd", At, A::WordBoundary, 0, u"ab", 0, 2);
        row("word in the middle", u"ab cd", At, A::WordBoundary, 4, u"cd", 3, 5);
        row("word at the end", u"ab cd", At, A::WordBoundary, 5, u"cd", 3, 5);
        row("word at the end, as -1", u"ab cd", At, A::WordBoundary, -1, u"cd", 3, 5);
        row("word at the caret", u"ab cd", At, A::WordBoundary, -2, u"cd", 3, 5);
        row("word at the end after a blank", u"ab ", At, A::WordBoundary, 3, u" ", 2, 3);
        row("word before the start", u"ab cd", Before, A::WordBoundary, 0, u"", 0, 0);
        row("word before the middle", u"ab cd", Before, A::WordBoundary, 4, u" ", 2, 3);
        row("word before the end", u"ab cd", Before, A::WordBoundary, 5, u"cd", 3, 5);
        row("word after the start", u"ab cd", After, A::WordBoundary, 0, u" ", 2, 3);
        row("word after the middle", u"ab cd", After, A::WordBoundary, 2, u"cd", 3, 5);
        row("word after the end", u"ab cd", After, A::WordBoundary, 5, u"", 5, 5);
        row("sentence at the end", u"ab cd", At, A::SentenceBoundary, 5, u"ab cd", 0, 5);
        row("sentence at the start", u"Ab. Cd", At, A::SentenceBoundary, 0, u"Ab. ", 0, 4);
        row("sentence before the end", u"Ab. Cd", Before, A::SentenceBoundary, 6, u"Cd", 4, 6);
        row("sentence after the start", u"Ab. Cd", After, A::SentenceBoundary, 1, u"Cd", 4, 6);
        row("line at the start", u"ab cd", At, A::LineBoundary, 0, u"ab cd", 0, 5);
        row("line at the end", u"ab cd", At, A::LineBoundary, 5, u"ab cd", 0, 5);
        row("line before the middle", u"ab cd", Before, A::LineBoundary, 2, u"", 0, 0);
        row("line after the middle", u"ab cd", After, A::LineBoundary, 2, u"", 5, 5);
        row("paragraph at the end", u"ab cd", At, A::ParagraphBoundary, 5, u"ab cd", 0, 5);
        row("whole text at the end", u"ab cd", At, A::NoBoundary, 5, u"ab cd", 0, 5);
        for (const auto &[kind, boundary] :
             {std::pair{"character", A::CharBoundary}, std::pair{"word", A::WordBoundary},
              std::pair{"sentence", A::SentenceBoundary}, std::pair{"line", A::LineBoundary}}) {
            for (const auto &[question, name] :
                 {std::pair{At, "at"}, std::pair{Before, "before"}, std::pair{After, "after"}}) {
                const QByteArray tag = QByteArray(kind) + ' ' + name + " in the empty text";
                QTest::newRow(tag.constData())
                    << QString() << int(question) << int(boundary) << 0 << QString() << 0 << 0;
            }
        }
        row("outside the text", u"ab cd", At, A::WordBoundary, 6, u"", -1, -1);
        row("before the text", u"ab cd", Before, A::CharBoundary, -3, u"", -1, -1);
        row("Japanese: character at the start", u"ミモザの花", At, A::CharBoundary, 0, u"ミ", 0, 1);
        row("Japanese: character at the end", u"ミモザの花", At, A::CharBoundary, 5, u"", 5, 5);
        row("Japanese: word at the start", u"ミモザの花", At, A::WordBoundary, 0, u"ミモザ", 0, 3);
        row("Japanese: word at the end", u"ミモザの花", At, A::WordBoundary, 5, u"の花", 3, 5);
        row("Japanese: word before the end", u"ミモザの花", Before, A::WordBoundary, 4, u"ミモザ",
            0, 3);
        row("Japanese: sentence at the end", u"ミモザの花。白い", At, A::SentenceBoundary, 8,
            u"白い", 6, 8);
        row("Japanese: line in the middle", u"ミモザの花", At, A::LineBoundary, 2, u"ミモザの花", 0,
            5);
        // One character of two UTF-16 units: never split.
        row("character inside a pair", u"𠮷野", At, A::CharBoundary, 1, u"𠮷", 0, 2);
        row("character before the end of a pair", u"野𠮷", Before, A::CharBoundary, 3, u"𠮷", 1, 3);
    }
    void nameBoxAnswersEveryTextQuestion()
    {
        QFETCH(QString, text);
        QFETCH(int, question);
        QFETCH(int, boundary);
        QFETCH(int, offset);
        platform::NameBox box;
        box.setText(text);
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(reader && reader->textInterface());
        QAccessibleTextInterface *texts = reader->textInterface();
        const auto type = QAccessible::TextBoundaryType(boundary);
        int start = -9, end = -9;
        QString piece;
        {
            const HangGuard guard(std::string("the question ") + QTest::currentDataTag());
            if (question == 0)
                piece = texts->textAtOffset(offset, type, &start, &end);
            else if (question == 1)
                piece = texts->textBeforeOffset(offset, type, &start, &end);
            else
                piece = texts->textAfterOffset(offset, type, &start, &end);
        }
        QTEST(piece, "piece");
        QTEST(start, "start");
        QTEST(end, "end");
    }

    // Where a reader is told each character is drawn, also when the box has
    // scrolled its text: a point in a character's left part is that
    // character's place.
    void nameBoxTellsWhereEachCharacterIs_data()
    {
        QTest::addColumn<int>("caret");
        QTest::newRow("scrolled to the end") << -1;
        QTest::newRow("at the start") << 0;
    }
    void nameBoxTellsWhereEachCharacterIs()
    {
        QFETCH(int, caret);
        platform::NameBox box;
        box.setFixedWidth(120);
        box.setText(QStringLiteral(u"ミモザの花が咲いたab cd ミモザの花が咲いたab cd"));
        box.setCursorPosition(caret < 0 ? int(box.text().size()) : caret);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QAccessibleTextInterface *texts =
            QAccessible::queryAccessibleInterface(&box)->textInterface();
        const QRect inView(box.mapToGlobal(QPoint(0, 0)), box.size());
        int shown = 0;
        for (int i = 0; i < box.text().size(); ++i) {
            const QRect at = texts->characterRect(i);
            QVERIFY(!at.isEmpty());
            if (!inView.contains(at))
                continue;
            ++shown;
            QCOMPARE(texts->offsetAtPoint(at.topLeft() + QPoint(at.width() / 4, at.height() / 2)),
                     i);
        }
        QVERIFY(shown >= 5);
        QVERIFY(texts->characterRect(int(box.text().size())).isEmpty());
    }

    // A text far longer than any file name is laid out plainly, and a name
    // again in full once the text is short again: the refinements are left
    // out only while the text is that long, however it got there.
    void nameBoxLaysOutOnlyLongTextsPlainly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        const int from = platform::NameBox::PlainLayoutFrom;
        QTest::newRow("a name") << QStringLiteral(u"写真_") << false;
        QTest::newRow("just below") << QString(from - 1, u'x') << false;
        QTest::newRow("from the limit") << QString(from, u'x') << true;
        QTest::newRow("100,000 characters") << QString(100000, u'x') << true;
    }
    void nameBoxLaysOutOnlyLongTextsPlainly()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        platform::NameBox box;
        const QFont designed(QStringLiteral("IPAPGothic"), 12);
        box.setFont(designed);
        const auto isPlain = [&] {
            return bool(box.font().styleStrategy() & QFont::PreferNoShaping);
        };
        box.setText(text);
        QCOMPARE(isPlain(), plain);
        box.end(false);
        QTest::keyClick(&box, Qt::Key_A); // typed
        QCOMPARE(isPlain(), text.size() + 1 >= platform::NameBox::PlainLayoutFrom);
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_B); // the whole text typed over
        QVERIFY(!isPlain());
        QCOMPARE(box.font(), designed); // the face, size and weight untouched
    }

    // A path too long for its display is cut in the middle with "…", so that
    // its start and its last folder stay in view, and shows whole in its tool
    // tip; a path that fits is drawn as it is, with no tool tip.
    void displayLabelCutsInTheMiddle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << QStringLiteral(u"/home/花子/写真") << false;
        QTest::newRow("too long") << QStringLiteral(u"/home/花子/") + QString(60, u'x') +
                                         QStringLiteral(u"/写真")
                                  << true;
        // Only the two ends of a long text are laid out: they must come out as
        // the ends of the whole text do, whatever lies between them.
        QTest::newRow("far too long")
            << QStringLiteral(u"/home/花子/") + QString(100000, u'x') + QStringLiteral(u"/写真")
            << true;
        QTest::newRow("far too long, another middle")
            << QStringLiteral(u"/home/花子/") + QString(1001, u'x') + QString(100000, u'写') +
                   QString(999, u'x') + QStringLiteral(u"/写真")
            << true;
    }
    void displayLabelCutsInTheMiddle()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());

        const auto setUp = [](QLabel &label, const QString &shown) {
            label.setFrameStyle(QFrame::Box | QFrame::Plain);
            label.setTextFormat(Qt::PlainText);
            label.setFont(QFont(QStringLiteral("IPAPGothic"), 12));
            label.setFixedSize(240, 25);
            label.setText(shown);
        };
        platform::DisplayLabel display;
        setUp(display, text);
        QCOMPARE(display.text(), text);

        // What the display draws is what a plain label draws for the expected text.
        const int room = display.contentsRect().width();
        const QString middle = display.fontMetrics().elidedText(text, Qt::ElideMiddle, room);
        QCOMPARE(middle != text, cut);
        if (cut) {
            QVERIFY(middle.startsWith(QStringLiteral(u"/home/花子/x")));
            QVERIFY(middle.endsWith(QStringLiteral(u"x/写真")));
            QVERIFY(middle.contains(u'…'));
        }
        // The display's box with a given text written in it, as a label
        // writes its text.
        const auto drawnWith = [&](const QString &shown) {
            QLabel box;
            setUp(box, QString());
            QPixmap image = box.grab();
            QPainter painter(&image);
            painter.setFont(box.font());
            box.style()->drawItemText(&painter, box.contentsRect(), int(box.alignment()),
                                      box.palette(), true, shown, box.foregroundRole());
            return image.toImage();
        };
        const QImage shown = display.grab().toImage();
        if (cut) {
            QCOMPARE(shown, drawnWith(middle));
            QVERIFY(shown !=
                    drawnWith(display.fontMetrics().elidedText(text, Qt::ElideRight, room)));
        } else {
            QLabel plain;
            setUp(plain, text);
            QCOMPARE(shown, plain.grab().toImage());
        }

        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        const QPoint at = display.rect().center();
        QHelpEvent help(QEvent::ToolTip, at, display.mapToGlobal(at));
        QApplication::sendEvent(&display, &help);
        QCOMPARE(QToolTip::isVisible(), cut);
        if (cut)
            QCOMPARE(QToolTip::text(), text);
    }

    // "System" is a proportional face: a desktop face that sets Latin letters
    // in one width gives way to IPAPGothic, whatever fontconfig calls its
    // spacing (IPAGothic is "dual", the Noto Mono CJK faces say nothing).
    void interfaceFaceIsProportional_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("used");
        const auto row = [](const char *name, const char16_t *desktop, const char16_t *used) {
            QTest::newRow(name) << QString::fromUtf16(desktop) << QString::fromUtf16(used);
        };
        row("Japanese typewriter face", u"IPAGothic", u"IPAPGothic");
        row("Japanese typewriter face, Japanese name", u"IPAゴシック", u"IPAPGothic");
        row("CJK typewriter face", u"Noto Sans Mono CJK JP", u"IPAPGothic");
        row("Latin typewriter face", u"DejaVu Sans Mono", u"IPAPGothic");
        row("proportional Japanese face", u"IPAPGothic", u"IPAPGothic");
        row("proportional CJK face", u"Noto Sans CJK JP", u"Noto Sans CJK JP");
        row("proportional Latin face", u"DejaVu Sans", u"DejaVu Sans");
    }
    void interfaceFaceIsProportional()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, used);
        for (const QString &face : {desktop, used})
            if (!QFontDatabase::hasFamily(face))
                MIMOZA_SKIP(qPrintable(face + QStringLiteral(u" is not installed "
                                                             u"(scripts/deps.sh test)")));
        QFont font(desktop);
        font.setPointSizeF(9);
        QCOMPARE(platform::proportionalInterfaceFace(font), used);
        QVERIFY(!platform::isTypewriterFace(used));
    }
};

QTEST_MAIN(PlatformTest)
#include "test_platform.moc"
