#include "platform/files/Drives.h"
#include "platform/files/EntryOrder.h"
#include "platform/files/ErrorText.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/Listing.h"
#include "platform/files/NativeName.h"
#include "platform/files/Rename.h"
#include "platform/files/SystemCalls.h"
#include "platform/files/TimedCall.h"
#include "platform/widgets/Desktop.h"
#include "platform/widgets/DisplayLabel.h"
#include "platform/widgets/FileList.h"

#include "TestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <future>
#include <map>
#include <random>
#include <sys/wait.h>
#include <thread>

namespace {

using platform::FsFailure;

// What the replaced system calls answer, set by each test.
int forcedRename = 0;
int forcedLink = 0;
int forcedUnlink = 0;
int readsBeforeError = -1;
int readdirCalls = 0;
QByteArray afterLinkAction;
QByteArray swapRoot; // for "swap parent": the folder holding p/ and q/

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
    if (forcedLink == 0)
        return platform::realSystemCalls().linkat(oldFd, oldName, newFd, newName, flags);
    errno = forcedLink;
    return -1;
}
int fakeUnlinkat(int fd, const char *name, int flags)
{
    // Only the old name's removal fails: the undo of the link must still work.
    if (forcedUnlink == 0 || std::strcmp(name, "a") != 0)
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
    else if (afterLinkAction == "swap parent") {
        ::rename((swapRoot + "/p").constData(), (swapRoot + "/p.old").constData());
        [[maybe_unused]] const int linked = ::symlink("q", (swapRoot + "/p").constData());
    }
}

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
        readsBeforeError = -1;
        readdirCalls = 0;
        afterLinkAction.clear();
        platform::systemCalls() = {fakeRenameat2, fakeLinkat, fakeUnlinkat, fakeReaddir,
                                   actAfterLink};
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
        QTest::newRow("unlink fails: link undone")
            << int(EINVAL) << 0 << int(EIO) << int(FsFailure::Error) << int(EIO);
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
        QFile setting(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
        if (!setting.open(QIODevice::ReadOnly) || setting.readAll().trimmed() != "1")
            QSKIP("fs.protected_hardlinks is off here");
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
};

QTEST_MAIN(PlatformTest)
#include "test_platform.moc"
