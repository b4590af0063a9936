// Drive and folder changes through the real window and its real lists, with
// drives of the test's making: a drive is ready when its mount point is a
// folder that can be opened, and not ready once that folder is gone.
#include "platform/files/EntryOrder.h"
#include "platform/files/Listing.h"
#include "platform/files/StartFolder.h"
#include "platform/files/SystemCalls.h"
#include "platform/widgets/DriveList.h"
#include "platform/widgets/FileList.h"
#include "platform/widgets/FolderList.h"

#include "WindowFixture.h"

#include "platform/files/ErrorText.h"
#include "platform/files/SystemCalls.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The folder-reading seam: a listing fails with EIO after this many entries
// (none: -1), and each read notes the cursor shown meanwhile. Reads run on
// the looks' own threads while the window's thread waits for them.
std::atomic<int> entriesBeforeError{-1};
std::atomic<int> readsWithoutBusyCursor{0};
std::atomic<int> reads{0};

dirent *seamReaddir(DIR *dir)
{
    ++reads;
    const QCursor *cursor = QGuiApplication::overrideCursor();
    if (!cursor || cursor->shape() != Qt::WaitCursor)
        ++readsWithoutBusyCursor;
    if (entriesBeforeError.load() == 0) {
        errno = EIO;
        return nullptr;
    }
    if (entriesBeforeError.load() > 0)
        --entriesBeforeError;
    return platform::realSystemCalls().readdir(dir);
}

// A drive that takes its time: the first read of a listing waits this long.
std::atomic<int> firstReadDelayMs{0};

dirent *slowReaddir(DIR *dir)
{
    if (const int delay = firstReadDelayMs.exchange(0); delay > 0)
        ::usleep(useconds_t(delay) * 1000);
    return platform::realSystemCalls().readdir(dir);
}

std::atomic<int> readdirCalls{0};

dirent *countingReaddir(DIR *dir)
{
    ++readdirCalls;
    return platform::realSystemCalls().readdir(dir);
}

// "/" and each folder down to folder.
QByteArrayList parentChain(const QByteArray &folder)
{
    QByteArrayList chain;
    for (QByteArray p = folder; chain.prepend(p), p != "/";
         p = p.left(qMax(1, p.lastIndexOf('/')))) {
    }
    return chain;
}

} // namespace

class BrowseTest : public QObject, WindowFixture {
    Q_OBJECT

    QString drivePath(const char *name) const { return QFile::decodeName(m_root->file(name)); }
    platform::DriveList *drive1() const
    {
        return control<platform::DriveList>(QStringLiteral("Drive1"));
    }
    platform::FolderList *dir1() const
    {
        return control<platform::FolderList>(QStringLiteral("Dir1"));
    }
    platform::FileList *file1() const
    {
        return control<platform::FileList>(QStringLiteral("File1"));
    }
    QString label(const char *name) const
    {
        return control<QLabel>(QString::fromLatin1(name))->text();
    }

    // The user picks a drive from the list.
    void choose(const char *name)
    {
        drive1()->setCurrentIndex(drive1()->findData(drivePath(name)));
    }
    void removeDrive(const char *name) { QVERIFY(QDir(drivePath(name)).removeRecursively()); }
    // The first sub-folder shown under the folder list's current folder, or
    // null when there is none (the list is elsewhere than the case expects).
    QModelIndex firstSubfolder() const
    {
        const QModelIndex current = dir1()->currentIndex();
        return current.isValid() ? dir1()->model()->index(0, 0, current) : QModelIndex();
    }

private Q_SLOTS:
    void init()
    {
        makeTree();
        for (const char *name : {"start", "ready", "gone", "gone2"})
            m_drives.list.append({drivePath(name), QString()});
        for (const char *name : {"start", "start/deep", "ready"})
            QVERIFY(::mkdir(m_root->file(name).constData(), 0755) == 0);
        m_root->make("start/deep/s1.txt");
        m_root->make("ready/r1.txt");
        m_root->make("ready/r2.txt");
        m_root->make("ready/.hidden");
    }
    void cleanup()
    {
        platform::systemCalls() = platform::realSystemCalls();
        entriesBeforeError = -1;
        removeTree();
    }

    void startsWithoutAnyChange()
    {
        startIn("start/deep");
        QCOMPARE(drive1()->drive(), drivePath("start"));
        QCOMPARE(m_form->browser().StartDrive(), drivePath("start"));
        QCOMPARE(dir1()->path(), m_root->file("start/deep"));
        QCOMPARE(file1()->count(), qint16(1));
        QVERIFY(m_form->browser().FolderPath().isEmpty());
        QCOMPARE(m_form->browser().FileCount(), qint16(0));
        QVERIFY(label("Label1").isEmpty() && label("Label2").isEmpty());
        QVERIFY(m_desktop.events.isEmpty());
    }

    void readyDriveIsFollowed()
    {
        startIn("start/deep");
        choose("ready");
        QCOMPARE(dir1()->path(), m_root->file("ready"));
        QCOMPARE(file1()->path(), m_root->file("ready"));
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("ready"));
        QCOMPARE(label("Label2"), drivePath("ready"));
        QCOMPARE(label("Label1"), QStringLiteral("2")); // the dot-file is not listed
        QCOMPARE(m_form->browser().FileCount(), qint16(2));
        QVERIFY(m_desktop.events.isEmpty());
    }

    void notReadyDriveReturnsToStartDrive()
    {
        startIn("start/deep");
        choose("ready");
        choose("gone");
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:ドライブエラー")}));
        QCOMPARE(m_desktop.boxes.at(0).text,
                 QStringLiteral(u"ディスクの準備みたいのが出来てまシェーン。"));
        QCOMPARE(m_desktop.boxes.at(0).icon, platform::MessageIcon::Stop);
        QCOMPARE(drive1()->drive(), drivePath("start"));
        // The start drive reopens at the folder last shown on it.
        QCOMPARE(dir1()->path(), m_root->file("start/deep"));
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("start/deep"));
        QCOMPARE(label("Label1"), QStringLiteral("1"));
    }

    void notReadyDriveWithStartDriveGoneToo()
    {
        startIn("start/deep");
        choose("ready");
        removeDrive("start");
        choose("gone");
        QCOMPARE(m_desktop.events.count(QStringLiteral("beep")), 2);
        QCOMPARE(m_desktop.boxes.size(), 2);
        QCOMPARE(m_desktop.boxes.at(0).text, m_desktop.boxes.at(1).text);
        QCOMPARE(drive1()->drive(), drivePath("start"));
        // Everything else stays on the last folder that was followed.
        QCOMPARE(dir1()->path(), m_root->file("ready"));
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("ready"));
        QCOMPARE(label("Label1"), QStringLiteral("2"));
    }

    void startDriveChosenAfterItWentAway()
    {
        startIn("start/deep");
        choose("ready");
        removeDrive("start");
        choose("start");
        QCOMPARE(m_desktop.boxes.size(), 1);
        QCOMPARE(drive1()->drive(), drivePath("start"));
        QCOMPARE(dir1()->path(), m_root->file("ready"));
        QCOMPARE(file1()->path(), m_root->file("ready"));
    }

    void driveListIsRereadWhenOpened()
    {
        startIn("start/deep");
        m_drives.list.append({drivePath("late"), QString()});
        m_drives.list.removeIf(
            [&](const platform::Drive &d) { return d.path == drivePath("start"); });
        drive1()->showPopup();
        drive1()->hidePopup();
        QVERIFY(drive1()->findData(drivePath("late")) >= 0);
        // The selected drive stays, even though it is no longer mounted.
        QCOMPARE(drive1()->drive(), drivePath("start"));
        QVERIFY(m_desktop.events.isEmpty());
    }

    void openingSubfolderFollowsIt()
    {
        startIn("start");
        const QModelIndex deep = firstSubfolder();
        QVERIFY(deep.isValid());
        QCOMPARE(deep.data().toString(), QStringLiteral("deep"));
        Q_EMIT dir1()->activated(deep);
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("start/deep"));
        QCOMPARE(label("Label1"), QStringLiteral("1"));
        // The top of the tree is "/" itself.
        QVERIFY(dir1()->model()->index(0, 0).isValid());
        Q_EMIT dir1()->activated(dir1()->model()->index(0, 0));
        QCOMPARE(dir1()->path(), QByteArray("/"));
        QCOMPARE(m_form->browser().FolderPath(), QByteArray("/"));
    }

    // A control character in a name on disk (a line break, a tab, ESC, a C1
    // character) is shown by its name, in both lists and in the path, as
    // the preview shows it: a line break would hide the rest of the name.
    void controlCharactersShownByName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("line break") << QByteArray("a\nb") << QStringLiteral(u"a【改行】b");
        QTest::newRow("tab and ESC")
            << QByteArray("\tc\x1b") << QStringLiteral(u"【タブ】c【ESC】");
        QTest::newRow("C1 character") << QByteArray("d\xc2\x85") << QStringLiteral(u"d【U+0085】");
        QTest::newRow("right-to-left override")
            << QByteArray("x\xe2\x80\xaetxt.exe") << QStringLiteral(u"x【U+202E】txt.exe");
        QTest::newRow("none") << QByteArray("plain") << QStringLiteral(u"plain");
    }
    void controlCharactersShownByName()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QVERIFY(::mkdir(m_root->file("ready/" + name).constData(), 0755) == 0);
        m_root->make("ready/" + name + "/" + name + ".txt");
        startIn("ready");
        const QModelIndex sub = firstSubfolder();
        QVERIFY(sub.isValid());
        QCOMPARE(sub.data().toString(), shown);
        Q_EMIT dir1()->activated(sub);
        QCOMPARE(dir1()->path(), m_root->file("ready/" + name));
        QCOMPARE(file1()->model()->index(0, 0).data().toString(), shown + QStringLiteral(".txt"));
        QVERIFY2(label("Label2").endsWith(u'/' + shown), qPrintable(label("Label2")));
        // The opened folder's own row, too; the names used stay the bytes.
        QCOMPARE(dir1()->currentIndex().data().toString(), shown);
        QCOMPARE(file1()->entry(0), name + ".txt");
    }

    // The folder list shows the opened folders from "/" down, then every
    // sub-folder in the listing's order; no dot-folder, file or link to a
    // file. Thousands of them, in an order unlike the one they were made in.
    void folderListShowsEverySubfolderInOrder()
    {
        constexpr int Count = 3000;
        QStringList names;
        for (int i = 0; i < Count; ++i) {
            const int n = (i * 7919) % Count; // made out of order
            names.append(n % 3 == 0   ? QStringLiteral(u"写真 %1").arg(n)
                         : n % 3 == 1 ? QStringLiteral(u"Album-%1").arg(n)
                                      : QStringLiteral(u"album_%1").arg(n));
            QVERIFY(::mkdir(m_root->file("start/deep/" + names.last().toUtf8()).constData(),
                            0755) == 0);
        }
        QVERIFY(::mkdir(m_root->file("start/deep/.hidden").constData(), 0755) == 0);
        QVERIFY(::symlink("s1.txt", m_root->file("start/deep/link").constData()) == 0);
        std::vector<platform::FolderEntry> expected;
        for (const QString &name : std::as_const(names))
            expected.push_back({name.toUtf8()});
        platform::sortEntries(expected);

        startIn("start/deep");
        const QAbstractItemModel *model = dir1()->model();
        QModelIndex row = model->index(0, 0);
        for (const QByteArray &opened : parentChain(m_root->file("start/deep"))) {
            QVERIFY(row.isValid());
            QCOMPARE(row.data(platform::FolderList::PathRole).toByteArray(), opened);
            QCOMPARE(row.data().toString(),
                     QFile::decodeName(opened == "/" ? opened
                                                     : opened.mid(opened.lastIndexOf('/') + 1)));
            row = dir1()->indexBelow(row);
        }
        QCOMPARE(model->rowCount(dir1()->currentIndex()), Count);
        for (const platform::FolderEntry &entry : expected) {
            QVERIFY(row.isValid());
            QCOMPARE(row.data().toString(), QString::fromUtf8(entry.name));
            QCOMPARE(row.data(platform::FolderList::PathRole).toByteArray(),
                     m_root->file("start/deep/" + entry.name));
            row = dir1()->indexBelow(row);
        }
        QVERIFY(!row.isValid());
    }

    // While a slow drive is read the window goes on painting, under the busy
    // cursor, takes no input, and the opening finishes as usual.
    void windowPaintsWhileFolderIsRead()
    {
        startIn("start");
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Notes a paint of the path display made while the old folder shows.
        struct PaintWatch : QObject {
            std::function<bool()> during;
            bool painted = false;
            bool eventFilter(QObject *, QEvent *event) override
            {
                painted |= event->type() == QEvent::Paint && during();
                return false;
            }
        } watch;
        watch.during = [&] { return dir1()->path() == m_root->file("start"); };
        QWidget *display = control(QStringLiteral("Label2"));
        auto *text1 = control<QLineEdit>(QStringLiteral("Text1"));
        text1->setFocus();
        display->installEventFilter(&watch);
        platform::systemCalls().readdir = slowReaddir;
        firstReadDelayMs = 300;
        bool ranDuringRead = false;
        bool busyMeanwhile = false;
        QTimer::singleShot(0, m_form.get(), [&] {
            ranDuringRead = watch.during();
            const QCursor *cursor = QGuiApplication::overrideCursor();
            busyMeanwhile = cursor && cursor->shape() == Qt::WaitCursor;
            display->update();
            // A key typed meanwhile is dropped, not typed once the folder shows.
            QCoreApplication::postEvent(
                text1, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}, QStringLiteral("a")));
        });
        Q_EMIT dir1()->activated(firstSubfolder());
        display->removeEventFilter(&watch);
        QCoreApplication::processEvents();
        QVERIFY(text1->text().isEmpty());
        QVERIFY(ranDuringRead);
        QVERIFY(busyMeanwhile);
        QVERIFY(watch.painted);
        QCOMPARE(dir1()->path(), m_root->file("start/deep"));
        QCOMPARE(label("Label1"), QStringLiteral("1"));
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(m_desktop.events.isEmpty());
    }

    // A folder change reads the new folder once, for the folder list and the
    // file list both: a large folder read twice would cost as much again.
    void folderChangeReadsTheFolderOnce_data()
    {
        QTest::addColumn<bool>("byDrive");
        QTest::newRow("sub-folder opened") << false;
        QTest::newRow("drive chosen") << true;
    }
    void folderChangeReadsTheFolderOnce()
    {
        QFETCH(bool, byDrive);
        const char *target = byDrive ? "ready" : "start/deep";
        startIn("start");
        platform::systemCalls().readdir = countingReaddir;
        struct Restore {
            ~Restore() { platform::systemCalls() = platform::realSystemCalls(); }
        } restore;
        readdirCalls = 0;
        QCOMPARE(platform::listFolderContents(m_root->file(target)).error, 0);
        const int onePass = readdirCalls;

        readdirCalls = 0;
        if (byDrive)
            choose(target);
        else
            Q_EMIT dir1()->activated(firstSubfolder());
        QCOMPARE(m_form->browser().FolderPath(), m_root->file(target));
        QCOMPARE(label("Label1"), QString::number(byDrive ? 2 : 1));
        QCOMPARE(readdirCalls.load(), onePass);
        QVERIFY(m_desktop.events.isEmpty());
    }

    void vanishedFolderIsReported()
    {
        startIn("start");
        const QModelIndex deep = firstSubfolder();
        QVERIFY(deep.isValid());
        QCOMPARE(deep.data().toString(), QStringLiteral("deep"));
        QVERIFY(QDir(drivePath("start/deep")).removeRecursively());
        Q_EMIT dir1()->activated(deep);
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:フォルダーエラー")}));
        QCOMPARE(m_desktop.boxes.at(0).text,
                 QStringLiteral(u"フォルダー「%1」を開けませんでした。\n"
                                u"理由: 見つかりません（もう無いか、名前が変わっています）。")
                     .arg(drivePath("start/deep")));
        QCOMPARE(m_desktop.boxes.at(0).icon, platform::MessageIcon::Stop);
        QCOMPARE(dir1()->path(), m_root->file("start"));
        QVERIFY(m_form->browser().FolderPath().isEmpty());
    }
    // The same drive chosen again raises no drive change. A mount point with
    // two file systems mounted on it is listed twice: choosing the other
    // entry of it is the same drive, and putting the drive back by its text
    // leaves the user's entry selected.
    void sameDriveAgainRaisesNoChange()
    {
        m_drives.list.append({drivePath("start"), QStringLiteral("UPPER")});
        startIn("start/deep");
        QSignalSpy changes(drive1(), &platform::DriveList::driveChanged);
        const int upper = drive1()->findText(drivePath("start") + QStringLiteral(u"  [UPPER]"));
        QVERIFY(upper > drive1()->findData(drivePath("start")));
        drive1()->setCurrentIndex(upper);
        QCOMPARE(changes.count(), 0);
        drive1()->setDrive(drivePath("start"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(drive1()->currentIndex(), upper);
        QVERIFY(m_desktop.events.isEmpty());
        QVERIFY(m_form->browser().FolderPath().isEmpty());
        // A different drive is one change, and the start drive put back another.
        choose("ready");
        drive1()->setDrive(drivePath("ready"));
        drive1()->setDrive(drivePath("start"));
        QCOMPARE(changes.count(), 2);
    }

    void rememberedFolderGoneOpensMountPoint()
    {
        startIn("start/deep");
        choose("ready");
        removeDrive("start/deep");
        choose("start");
        QVERIFY(m_desktop.events.isEmpty());
        QCOMPARE(drive1()->drive(), drivePath("start"));
        QCOMPARE(dir1()->path(), m_root->file("start"));
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("start"));
    }

    void driveThatWentAwayStaysListed()
    {
        startIn("start/deep");
        m_drives.list.removeIf(
            [&](const platform::Drive &d) { return d.path == drivePath("start"); });
        drive1()->showPopup();
        drive1()->hidePopup();
        QCOMPARE(drive1()->currentData().toString(), drivePath("start"));
        QCOMPARE(drive1()->currentText(), drivePath("start"));
        // It is still there to be chosen again after another drive.
        choose("ready");
        QVERIFY(drive1()->findData(drivePath("start")) >= 0);
    }

    void volumeNameShownBesideDrive()
    {
        m_drives.list[1].volumeName = QStringLiteral(u"写真 USB");
        startIn("start/deep");
        const int ready = drive1()->findData(drivePath("ready"));
        QCOMPARE(drive1()->itemText(ready), drivePath("ready") + QStringLiteral(u"  [写真 USB]"));
        QCOMPARE(drive1()->itemText(drive1()->findData(drivePath("start"))), drivePath("start"));
        choose("ready");
        QCOMPARE(drive1()->drive(), drivePath("ready")); // the drive is the path alone
        QCOMPARE(label("Label2"), drivePath("ready"));
    }

    // A folder left on a drive for a file system mounted below it is not
    // remembered for the drive: coming back to the drive opens the last folder
    // that lies on the drive itself.
    void folderOnAnotherDeviceIsNotRemembered()
    {
        if (::geteuid() != 0)
            MIMOZA_SKIP("mounting a tmpfs needs root");
        QVERIFY(::mkdir(m_root->file("start/other").constData(), 0755) == 0);
        const QByteArray other = m_root->file("start/other");
        if (::mount("tmpfs", other.constData(), "tmpfs", 0, "size=1m") != 0) {
            const QByteArray why = "cannot mount a tmpfs here: " + QByteArray(std::strerror(errno));
            if (errno == EPERM)
                MIMOZA_SKIP(why.constData());
            QFAIL(why.constData());
        }
        // Unmounted before the tree is removed, even when a check fails.
        struct Unmount {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount{other};

        startIn("start");
        const QModelIndexList found = dir1()->model()->match(
            dir1()->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("other"), -1,
            Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        Q_EMIT dir1()->activated(found[0]);
        QCOMPARE(dir1()->path(), other);
        choose("ready");
        choose("start");
        QCOMPARE(dir1()->path(), m_root->file("start"));
        QVERIFY(m_desktop.events.isEmpty());
    }

    // The start folder read ahead on a thread of its own, as main() begins
    // it, gives the window the same first lists as a reading when the window
    // is made, with the same fall-back, and raises nothing; it is taken once.
    void startFolderReadAhead_data()
    {
        QTest::addColumn<bool>("workingFolderGone");
        QTest::newRow("working folder") << false;
        QTest::newRow("working folder gone: home") << true;
    }
    void startFolderReadAhead()
    {
        QFETCH(bool, workingFolderGone);
        const QByteArray savedHome = qgetenv("HOME");
        struct RestoreHome {
            QByteArray value;
            ~RestoreHome() { qputenv("HOME", value); }
        } restore{savedHome};
        qputenv("HOME", m_root->file("ready"));
        QVERIFY(::chdir(m_root->file("start/deep").constData()) == 0);
        if (workingFolderGone)
            removeDrive("start/deep");
        const QByteArray expected = m_root->file(workingFolderGone ? "ready" : "start/deep");

        platform::beginReadingStartFolder();
        m_form = std::make_unique<ui::Form1>(m_drives, m_desktop);
        QCOMPARE(dir1()->path(), expected);
        QCOMPARE(file1()->path(), expected);
        QCOMPARE(file1()->count(), qint16(workingFolderGone ? 2 : 1));
        QVERIFY(file1()->folder().isAt(expected));
        QVERIFY(m_form->browser().FolderPath().isEmpty());
        QVERIFY(label("Label1").isEmpty() && label("Label2").isEmpty());
        QVERIFY(m_desktop.events.isEmpty());

        // Taken: the next window reads its own, in the folder it is made in.
        QVERIFY(::chdir(m_root->file("start").constData()) == 0);
        m_form = std::make_unique<ui::Form1>(m_drives, m_desktop);
        QCOMPARE(dir1()->path(), m_root->file("start"));
    }

    // The program starts in its working folder; when that cannot be opened,
    // in the home folder, and when that cannot be opened either, in "/".
    void startFallsBack_data()
    {
        QTest::addColumn<QByteArray>("home"); // in the tree, or as given when it starts with "."
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("home folder") << QByteArray("ready") << QByteArray("ready");
        QTest::newRow("home folder gone too") << QByteArray("nowhere") << QByteArray("/");
        QTest::newRow("no home folder") << QByteArray() << QByteArray("/");
        // The lists would each make their own sense of a relative path.
        QTest::newRow("relative home folder") << QByteArray(".") << QByteArray("/");
    }
    void startFallsBack()
    {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, expected);
        const QByteArray savedHome = qgetenv("HOME");
        struct RestoreHome {
            QByteArray value;
            ~RestoreHome() { qputenv("HOME", value); }
        } restore{savedHome};
        if (home.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", home.startsWith('.') ? home : m_root->file(home));
        // The working folder is removed under the program's feet.
        QVERIFY(::chdir(m_root->file("start/deep").constData()) == 0);
        removeDrive("start/deep");
        m_form = std::make_unique<ui::Form1>(m_drives, m_desktop);
        const QByteArray folder = expected == "/" ? expected : m_root->file(expected);
        QCOMPARE(dir1()->path(), folder);
        QCOMPARE(file1()->path(), folder);
        QCOMPARE(drive1()->drive(), expected == "/" ? QStringLiteral("/") : drivePath("ready"));
        QVERIFY(m_desktop.events.isEmpty());
    }

    // A folder the user may not read is reported with the reason, both when
    // the folder list is asked to open it and when its files are listed.
    void unreadableFolderIsReported()
    {
        QVERIFY(::chmod(m_root->path().constData(), 0755) == 0);
        QVERIFY(::chmod(m_root->file("start").constData(), 0755) == 0);
        QVERIFY(::chmod(m_root->file("start/deep").constData(), 0300) == 0);
        auto nobody = std::make_unique<AsUnprivileged>();
        QVERIFY(nobody->ok());
        if (::faccessat(AT_FDCWD, m_root->file("start/deep").constData(), R_OK, AT_EACCESS) == 0)
            MIMOZA_SKIP("this user may read any folder");
        startIn("start");
        const auto errorText = [&](const char *folder) {
            return QStringLiteral(
                       u"フォルダー「%1」を開けませんでした。\n"
                       u"理由: 許可されていません（このフォルダーを読む権限がありません）。")
                .arg(drivePath(folder));
        };

        QVERIFY(firstSubfolder().isValid());
        Q_EMIT dir1()->activated(firstSubfolder());
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:フォルダーエラー")}));
        QCOMPARE(m_desktop.boxes.at(0).text, errorText("start/deep"));
        QCOMPARE(m_desktop.boxes.at(0).icon, platform::MessageIcon::Stop);
        QCOMPARE(dir1()->path(), m_root->file("start"));

        // The folder shown becomes unreadable between the folder list and the
        // file list reading it.
        nobody.reset();
        QVERIFY(::chmod(m_root->file("start").constData(), 0311) == 0);
        nobody = std::make_unique<AsUnprivileged>();
        QVERIFY(nobody->ok());
        Q_EMIT dir1()->pathChanged(); // the folder change reaches FollowFolder
        QCOMPARE(m_desktop.events.mid(2), m_desktop.events.mid(0, 2));
        QCOMPARE(m_desktop.boxes.at(1).text, errorText("start"));
        QCOMPARE(m_desktop.boxes.at(1).icon, platform::MessageIcon::Stop);
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("start"));
        QCOMPARE(file1()->count(), qint16(0));
        QCOMPARE(label("Label1"), QStringLiteral("0"));
        QCOMPARE(label("Label2"), drivePath("start"));
        nobody.reset();
        QVERIFY(::chmod(m_root->file("start").constData(), 0755) == 0);
        QVERIFY(::chmod(m_root->file("start/deep").constData(), 0755) == 0);
    }

    // A folder whose listing breaks off part-way (a read error after some
    // entries) is no folder of no files: the folder error is shown, and
    // 変　　換 says that the folder could not be read, renames nothing, and
    // never says that it finished.
    void listingCutShortIsNoEmptyFolder_data()
    {
        QTest::addColumn<bool>("atStart"); // else at a later folder change
        QTest::newRow("start folder") << true;
        QTest::newRow("folder opened later") << false;
    }
    void listingCutShortIsNoEmptyFolder()
    {
        QFETCH(bool, atStart);
        m_root->make("start/a.txt");
        m_root->make("start/b.txt");
        platform::systemCalls().readdir = seamReaddir;
        if (atStart) {
            entriesBeforeError = 1;
            startIn("start");
        } else {
            startIn("start");
            QCOMPARE(file1()->count(), qint16(2));
            entriesBeforeError = 1;
            Q_EMIT dir1()->pathChanged(); // the folder change reaches FollowFolder
        }
        const QString readError = platform::errorText(EIO);
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:フォルダーエラー")}));
        QCOMPARE(m_desktop.boxes.at(0).text,
                 QStringLiteral(u"フォルダー「%1」を開けませんでした。\n理由: %2")
                     .arg(drivePath("start"), readError));
        QCOMPARE(file1()->count(), qint16(0));

        // The folder reads well again by now: the list is still not its files.
        platform::systemCalls() = platform::realSystemCalls();
        control<QRadioButton>(QStringLiteral("Option1"))->click(); // the letter A
        m_desktop = RecordingDesktop();
        control<QPushButton>(QStringLiteral("Command1"))->click();
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:変換エラー")}));
        QCOMPARE(m_desktop.boxes.at(0).text,
                 QStringLiteral(u"フォルダー「%1」を読めなかったため、"
                                u"ファイルは一つも変換していません。\n理由: %2")
                     .arg(drivePath("start"), readError));
        QCOMPARE(m_desktop.boxes.at(0).icon, platform::MessageIcon::Stop);
        QVERIFY(m_root->exists("start/a.txt") && m_root->exists("start/b.txt"));
        QVERIFY(!m_root->exists("start/Aa.txt"));
    }

    // A look at a drive holds the window's thread until the drive answers,
    // so the busy cursor is up before it starts, and gone after it.
    void looksShowTheBusyCursor()
    {
        startIn("start");
        platform::systemCalls().readdir = seamReaddir;
        reads = 0;
        readsWithoutBusyCursor = 0;
        Q_EMIT dir1()->activated(firstSubfolder()); // start/deep
        QCOMPARE(dir1()->path(), m_root->file("start/deep"));
        QCOMPARE(file1()->count(), qint16(1));
        QVERIFY(reads > 0);
        QCOMPARE(readsWithoutBusyCursor.load(), 0);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(m_desktop.events.isEmpty());
    }
};

QTEST_MAIN(BrowseTest)
#include "test_browse.moc"
