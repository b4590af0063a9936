// A drive whose server is gone, made real: a bindfs mount whose process is
// stopped, so that every call on it blocks as on a hard network mount whose
// server went away, or killed, so that every call fails as on a lost
// connection; and a drive that answers slowly, a small FUSE server
// (slow_drive.py) that lists its folder in many small, slow steps. The real
// window with the real system drives must still start, answer the choice of
// a stopped drive with the drive error, refuse to open its folder and to
// rename in it, each within the time limit, leave one thread at most waiting
// on it, and list the slow drive's folder however long that takes.
//
// Needs root and /dev/fuse; without them it says so and skips. The mounts are
// made in a mount namespace of this test's own, so that nothing else on the
// machine can stumble on the stopped drive. Each is always resumed and taken
// down by FuseServer; should this process die first, the cleanup script
// (a CTest fixture) resumes and ends the servers from the state file.
#include "platform/files/ErrorText.h"
#include "platform/files/Message.h"
#include "platform/widgets/DriveList.h"
#include "platform/widgets/FileList.h"
#include "platform/widgets/FolderList.h"

#include "WindowFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace {

// The promise: a drive that tells the window nothing holds it two seconds at
// most per user action. Written here, not taken from the program, so that a
// longer wait in the program fails the test.
constexpr qint64 LimitMs = 2000;
// The slack allowed beyond that for the rest of one user action on a busy
// machine; under the limit itself, so that an action that waits twice fails.
constexpr qint64 MarginMs = 1500;

// The threads of this process now.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

bool isMounted(const QByteArray &mountPoint)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && fields[4] == mountPoint)
            return true;
    }
    return false;
}

// A FUSE server (argv, in the foreground, so that the process we stop is the
// server itself) mounted at mountPoint, which can be stopped or killed; taken
// down when this goes out of scope, whatever happened meanwhile.
class FuseServer {
public:
    FuseServer(const QByteArrayList &argv, const QByteArray &mountPoint)
        : m_mountPoint(mountPoint), m_state(qgetenv("MIMOZA_STOPPED_DRIVE_STATE"))
    {
        std::vector<char *> args;
        for (const QByteArray &arg : argv)
            args.push_back(const_cast<char *>(arg.constData()));
        args.push_back(nullptr);
        if (::posix_spawn(&m_pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
            m_pid = 0;
            return;
        }
        if (!m_state.isEmpty()) {
            QFile state(QFile::decodeName(m_state));
            if (state.open(QIODevice::Append))
                state.write(QByteArray::number(m_pid) + '\n');
        }
        QElapsedTimer waited;
        waited.start();
        while (!isMounted(mountPoint) && waited.elapsed() < 10000)
            QTest::qSleep(20);
        struct stat st {};
        m_mounted = isMounted(mountPoint) && ::stat(mountPoint.constData(), &st) == 0;
    }
    // The drive answers until now; from here on it does not. Should the
    // window wait on it for good, the server is resumed after a while, so
    // that the test fails on its time checks instead of hanging.
    void stop()
    {
        ::kill(m_pid, SIGSTOP);
        m_watchdog = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(20), [this] { return m_over; })) {
                std::fprintf(stderr, "The window waited on the stopped drive for 20 s: resuming "
                                     "its server\n");
                ::kill(m_pid, SIGCONT);
            }
        });
    }
    // The server dies: every call on the mount fails from here on.
    void kill() { ::kill(m_pid, SIGKILL); }
    ~FuseServer()
    {
        if (m_watchdog.joinable()) {
            {
                const std::lock_guard lock(m_mutex);
                m_over = true;
            }
            m_done.notify_one();
            m_watchdog.join();
        }
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGCONT);
        ::umount2(m_mountPoint.constData(), MNT_DETACH);
        // The server ends by itself once unmounted; else it is ended.
        int status = 0;
        QElapsedTimer waited;
        waited.start();
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (waited.elapsed() > 3000) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            if (waited.elapsed() > 1000)
                ::kill(m_pid, SIGTERM);
            QTest::qSleep(20);
        }
        if (!m_state.isEmpty())
            forget();
    }
    FuseServer(const FuseServer &) = delete;
    FuseServer &operator=(const FuseServer &) = delete;

    bool mounted() const { return m_mounted; }

private:
    // Takes this server off the state file, and the file away once empty.
    void forget() const
    {
        QFile state(QFile::decodeName(m_state));
        if (!state.open(QIODevice::ReadOnly))
            return;
        QByteArrayList left = state.readAll().split('\n');
        state.close();
        left.removeAll(QByteArray::number(m_pid));
        left.removeAll(QByteArray());
        if (left.isEmpty()) {
            state.remove();
        } else if (state.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.write(left.join('\n') + '\n');
        }
    }

    QByteArray m_mountPoint;
    QByteArray m_state;
    pid_t m_pid = 0;
    bool m_mounted = false;
    std::thread m_watchdog;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
};

} // namespace

class StoppedDriveTest : public QObject {
    Q_OBJECT

    QByteArray m_bindfs;
    std::unique_ptr<TempFolder> m_root;
    QByteArray m_python;
    std::unique_ptr<FuseServer> m_mount;
    platform::SystemDrives m_drives;
    RecordingDesktop m_desktop;
    std::unique_ptr<ui::Form1> m_form;
    QByteArray m_home;

    QByteArray mountPoint() const { return m_root->file("mnt"); }
    mutable std::vector<std::unique_ptr<QWidget>> m_standIns;
    template <class T> T *control(const char *name) const
    {
        return controlOrStandIn<T>(m_form.get(), QString::fromLatin1(name), m_drives, m_standIns);
    }
    platform::DriveList *drive1() const { return control<platform::DriveList>("Drive1"); }
    platform::FolderList *dir1() const { return control<platform::FolderList>("Dir1"); }

    // Starts the window in folder as the program does, and shows it; gives the
    // time that took.
    qint64 startIn(const QByteArray &folder)
    {
        if (::chdir(folder.constData()) != 0)
            return -1;
        QElapsedTimer shown;
        shown.start();
        m_form = std::make_unique<ui::Form1>(m_drives, m_desktop);
        m_form->show();
        if (!QTest::qWaitForWindowExposed(m_form.get()))
            return -1;
        return shown.elapsed();
    }

    bool fusepyInstalled() const
    {
        return QProcess::execute(QString::fromLatin1(m_python),
                                 {QStringLiteral("-c"), QStringLiteral("import fusepy")}) == 0;
    }
    // The slow drive at m_root/slow, run as how says (see slow_drive.py).
    std::unique_ptr<FuseServer> slowDrive(const QByteArrayList &how)
    {
        const QByteArray slow = m_root->file("slow");
        if (::mkdir(slow.constData(), 0755) != 0)
            return nullptr;
        return std::make_unique<FuseServer>(QByteArrayList{m_python, SLOW_DRIVE_SCRIPT, slow} + how,
                                            slow);
    }

    // Opens the folder list's entry for folder as a user does: select it and
    // press Enter.
    void openInFolderList(const QByteArray &folder)
    {
        QModelIndex row = dir1()->model()->index(0, 0);
        while (row.isValid() && row.data(platform::FolderList::PathRole).toByteArray() != folder)
            row = dir1()->indexBelow(row);
        QVERIFY2(row.isValid(), folder.constData());
        dir1()->setCurrentIndex(row);
        dir1()->setFocus();
        QTest::keyClick(dir1(), Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            MIMOZA_SKIP("NOT RUN: a FUSE mount needs root; the stopped-drive cases were skipped");
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            MIMOZA_SKIP("NOT RUN: /dev/fuse is missing; the stopped-drive cases were skipped");
        m_bindfs = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("bindfs")));
        if (m_bindfs.isEmpty())
            MIMOZA_SKIP(
                "NOT RUN: bindfs is not installed (scripts/deps.sh test); the stopped-drive "
                "cases were skipped");
        // A stopped mount in the shared table would hang anything on this
        // machine that asks every drive for its size; keep it to ourselves.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            MIMOZA_SKIP(
                "NOT RUN: no mount namespace of our own; the stopped-drive cases were skipped");
        m_home = qgetenv("HOME");
        m_python = "/usr/bin/python3"; // Debian's, which has python3-fusepy
    }

    void init()
    {
        m_root = std::make_unique<TempFolder>();
        for (const char *name : {"mnt", "src", "src/inside", "start", "home"})
            QVERIFY(::mkdir(m_root->file(name).constData(), 0755) == 0);
        m_root->make("src/s.txt");
        m_root->make("start/a.txt");
        m_root->make("start/b.txt");
        m_desktop = RecordingDesktop();
        // Never the home folder of whoever runs the test.
        qputenv("HOME", m_root->file("home"));
        m_mount = std::make_unique<FuseServer>(
            QByteArrayList{m_bindfs, "-f", m_root->file("src"), mountPoint()}, mountPoint());
        QVERIFY2(m_mount->mounted(), "bindfs did not mount");
    }

    void cleanup()
    {
        m_form.reset();
        m_mount.reset(); // resumes the server: the looks still blocked end now
        qputenv("HOME", m_home);
        QVERIFY(::chdir("/") == 0);
        m_root.reset();
    }

    // The promised bound, as a user action: opening a folder list entry.
    void openWithin(const QByteArray &folder, qint64 limitMs)
    {
        QElapsedTimer timer;
        timer.start();
        openInFolderList(folder);
        QVERIFY2(timer.elapsed() < limitMs, QByteArray::number(timer.elapsed()));
    }

    // With a folder of the drive remembered from an earlier visit, the choice
    // asks for that folder, and the drive that did not answer is not asked
    // again for its top folder: one limit, not two.
    void choosingTheStoppedDriveGivesTheDriveError_data()
    {
        QTest::addColumn<bool>("visitedBefore");
        QTest::newRow("never visited") << false;
        QTest::newRow("a folder of it remembered") << true;
    }
    void choosingTheStoppedDriveGivesTheDriveError()
    {
        QFETCH(bool, visitedBefore);
        const QString stopped = QFile::decodeName(mountPoint());
        if (visitedBefore) {
            QVERIFY(startIn(m_root->file("start")) >= 0);
            drive1()->setCurrentIndex(drive1()->findData(stopped));
            openInFolderList(m_root->file("mnt/inside"));
            drive1()->setCurrentIndex(drive1()->findData(QStringLiteral("/")));
            QCOMPARE(dir1()->path(), m_root->file("start"));
            QVERIFY(m_desktop.events.isEmpty());
            m_mount->stop();
        } else {
            m_mount->stop();
            const qint64 shownAfter = startIn(m_root->file("start"));
            QVERIFY(shownAfter >= 0 && shownAfter < LimitMs); // no wait at all
        }
        QCOMPARE(drive1()->drive(), QStringLiteral("/"));

        // Opening the drive list re-reads the drives without asking any of them.
        QElapsedTimer timer;
        timer.start();
        drive1()->showPopup();
        drive1()->hidePopup();
        QVERIFY(timer.elapsed() < LimitMs);
        const int index = drive1()->findData(stopped);
        QVERIFY2(index >= 0, "the stopped mount is a drive");

        timer.restart();
        drive1()->setCurrentIndex(index);
        const qint64 answeredAfter = timer.elapsed();
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:ドライブエラー")}));
        QCOMPARE(drive1()->drive(), QStringLiteral("/"));
        QCOMPARE(m_form->browser().StartDrive(), QStringLiteral("/"));
        QCOMPARE(dir1()->path(), m_root->file("start"));
        QVERIFY2(answeredAfter < LimitMs + MarginMs, QByteArray::number(answeredAfter));

        // The program goes on: folders that answer open as ever.
        m_desktop.events.clear();
        openInFolderList(m_root->path());
        openInFolderList(m_root->file("src"));
        QCOMPARE(dir1()->path(), m_root->file("src"));
        QCOMPARE(m_form->browser().FileCount(), qint16(1));
        QVERIFY(m_desktop.events.isEmpty());
    }

    void openingTheStoppedFolderGivesTheFolderError()
    {
        m_mount->stop();
        QVERIFY(startIn(m_root->path()) >= 0);
        QElapsedTimer timer;
        timer.start();
        openInFolderList(mountPoint());
        const qint64 answeredAfter = timer.elapsed();
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:フォルダーエラー")}));
        const QString text = m_desktop.boxes.last().text;
        QVERIFY2(text.contains(platform::quoted(mountPoint())) &&
                     text.contains(platform::errorText(ETIMEDOUT)),
                 qPrintable(text));
        QCOMPARE(dir1()->path(), m_root->path()); // nothing moved
        QVERIFY(m_form->browser().FolderPath().isEmpty());
        QVERIFY2(answeredAfter < LimitMs + MarginMs, QByteArray::number(answeredAfter));

        // Asked again, it answers the same way, and the rest still works.
        openInFolderList(mountPoint());
        QCOMPARE(m_desktop.events.size(), 4);
        openInFolderList(m_root->file("start"));
        QCOMPARE(dir1()->path(), m_root->file("start"));
        QCOMPARE(m_form->browser().FileCount(), qint16(2));
        QCOMPARE(m_desktop.events.size(), 4);
    }

    // Started with its working folder on the stopped drive, the program waits
    // one limit for it, then starts in the home folder; with the home folder
    // on that drive too, it does not wait for the drive a second time.
    void aStoppedStartFolderGivesWay_data()
    {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("home elsewhere") << QByteArray("home") << QByteArray("home");
        QTest::newRow("home on the stopped drive too")
            << QByteArray("mnt/inside") << QByteArray("/");
    }
    void aStoppedStartFolderGivesWay()
    {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, expected);
        qputenv("HOME", m_root->file(home));
        QVERIFY(::chdir(mountPoint().constData()) == 0);
        m_mount->stop();
        QElapsedTimer shown;
        shown.start();
        m_form = std::make_unique<ui::Form1>(m_drives, m_desktop);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        const qint64 shownAfter = shown.elapsed();
        QVERIFY2(shownAfter < LimitMs + MarginMs, QByteArray::number(shownAfter));
        QCOMPARE(dir1()->path(), expected == "/" ? expected : m_root->file(expected));
        QVERIFY(m_desktop.events.isEmpty());
    }

    // A start folder whose listing breaks off with a read error after 1,024
    // entries is not a folder of no files: the folder error comes at start,
    // and 変　　換 renames nothing and says that the folder could not be read.
    void aStartFolderWhoseListingFails()
    {
        if (!fusepyInstalled())
            MIMOZA_SKIP("NOT RUN: python3-fusepy is not installed (scripts/deps.sh test)");
        const auto server = slowDrive({"1100", "64", "0", "fail", "1024"});
        QVERIFY2(server && server->mounted(), "the slow drive did not mount");
        const QByteArray slow = m_root->file("slow");
        QVERIFY(startIn(slow) >= 0);
        const QString readError = platform::errorText(EIO);
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:フォルダーエラー")}));
        QCOMPARE(m_desktop.boxes.last().text,
                 QStringLiteral(u"フォルダー「%1」を開けませんでした。\n理由: %2")
                     .arg(platform::quoted(slow), readError));
        QCOMPARE(control<platform::FileList>("File1")->count(), qint16(0));

        m_desktop.events.clear();
        control<QRadioButton>("Option1")->click(); // the letter A
        control<QPushButton>("Command1")->click();
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:変換エラー")}));
        QCOMPARE(m_desktop.boxes.last().text,
                 QStringLiteral(u"フォルダー「%1」を読めなかったため、"
                                u"ファイルは一つも変換していません。\n理由: %2")
                     .arg(platform::quoted(slow), readError));
        m_form.reset();
    }

    // The click checks that the listed folder is still where it was, on its
    // drive: a drive stopped since the listing holds it no longer than the
    // limit, and a drive whose server died, or whose SSH connection was cut,
    // is told as a lost connection (not as a folder moved away). Nothing is
    // renamed either way.
    void clickAfterTheDriveWentAway_data()
    {
        QTest::addColumn<QByteArray>("drive");
        QTest::addColumn<bool>("killed"); // else stopped
        QTest::addColumn<int>("error");
        QTest::newRow("server stopped") << QByteArray("bindfs") << false << int(ETIMEDOUT);
        QTest::newRow("server killed") << QByteArray("bindfs") << true << int(ENOTCONN);
        QTest::newRow("SSH connection cut") << QByteArray("sshfs") << true << int(ENOTCONN);
    }
    void clickAfterTheDriveWentAway()
    {
        QFETCH(QByteArray, drive);
        QFETCH(bool, killed);
        QFETCH(int, error);
        FuseServer *server = m_mount.get();
        QByteArray folder = mountPoint();
        std::unique_ptr<FuseServer> ssh;
        if (drive == "sshfs") {
            // sshfs speaking SFTP to a local sftp-server through socat, the
            // connection that is cut: no SSH daemon needed.
            const QByteArray socat =
                QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("socat")));
            const QByteArray sftpServer = "/usr/lib/openssh/sftp-server";
            if (socat.isEmpty() || ::access(sftpServer.constData(), X_OK) != 0 ||
                QStandardPaths::findExecutable(QStringLiteral("sshfs")).isEmpty())
                MIMOZA_SKIP("NOT RUN: sshfs, socat or sftp-server is not installed "
                            "(scripts/deps.sh test)");
            folder = m_root->file("ssh");
            QVERIFY(::mkdir(folder.constData(), 0755) == 0);
            ssh = std::make_unique<FuseServer>(
                QByteArrayList{socat, "EXEC:" + sftpServer,
                               "EXEC:sshfs -f -o passive localhost\\:" + m_root->file("src") + " " +
                                   folder},
                folder);
            QVERIFY2(ssh->mounted(), "sshfs did not mount");
            server = ssh.get();
        }
        QVERIFY(startIn(folder) >= 0);
        QCOMPARE(control<platform::FileList>("File1")->count(), qint16(1));
        control<QRadioButton>("Option1")->click(); // the letter A
        if (killed)
            server->kill();
        else
            server->stop();
        if (ssh) {
            // The user clicks once sshfs has seen the connection go; until
            // then it answers from what it has kept.
            QElapsedTimer noticed;
            noticed.start();
            struct stat st {};
            while (isMounted(folder) && ::stat(folder.constData(), &st) == 0 &&
                   noticed.elapsed() < 10000)
                QTest::qSleep(50);
        }
        // The window goes on handling its events while the click waits on
        // the stopped drive.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(50);
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start();
        QElapsedTimer timer;
        timer.start();
        control<QPushButton>("Command1")->click();
        const qint64 answeredAfter = timer.elapsed();
        ticker.stop();
        QVERIFY2(answeredAfter < LimitMs + MarginMs, QByteArray::number(answeredAfter));
        if (!killed)
            QVERIFY2(ticks > 0, "the window's events waited for the drive");
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:変換エラー")}));
        QCOMPARE(m_desktop.boxes.last().text,
                 QStringLiteral(u"フォルダー「%1」を読めなかったため、"
                                u"ファイルは一つも変換していません。\n理由: %2")
                     .arg(platform::quoted(folder), platform::errorText(error)));
        m_form.reset();
        ssh.reset();
        m_mount.reset(); // the stopped server goes on: a rename would land now
        QVERIFY(m_root->exists("src/s.txt"));
        QVERIFY(!m_root->exists("src/As.txt"));
    }

    // Each look at a stopped drive that is given up leaves a thread waiting
    // on it until the drive answers. Asked again meanwhile, the drive is told
    // at once not to answer, and no further thread is left behind.
    void repeatedLooksAtAStoppedDriveLeaveOneThread()
    {
        QVERIFY(startIn(m_root->path()) >= 0);
        m_mount->stop();
        const int threadsBefore = threadCount();
        QElapsedTimer timer;
        for (int attempt = 0; attempt < 10; ++attempt) {
            timer.start();
            openInFolderList(mountPoint());
            const qint64 answeredAfter = timer.elapsed();
            // After the first, no wait at all.
            QVERIFY2(answeredAfter < (attempt == 0 ? LimitMs + MarginMs : LimitMs),
                     QByteArray::number(attempt) + ": " + QByteArray::number(answeredAfter));
        }
        QVERIFY2(threadCount() <= threadsBefore + 1,
                 QByteArray::number(threadsBefore) + " -> " + QByteArray::number(threadCount()));
        QCOMPARE(m_desktop.events.size(), 2 * 10);
        QCOMPARE(dir1()->path(), m_root->path());
    }

    // A drive that answers slowly (a large folder far away) lists its folder
    // however long that takes, as long as entries keep coming; once they stop
    // coming for the limit, the drive does not answer.
    void aSlowDriveIsListed_data()
    {
        QTest::addColumn<int>("stallAfter"); // entries; -1: never
        QTest::newRow("answers slowly to the end") << -1;
        QTest::newRow("stops answering part-way") << 80;
    }
    void aSlowDriveIsListed()
    {
        QFETCH(int, stallAfter);
        // 240 files, 8 per answer, each answer after 0.1 s: about 3 s a listing.
        QByteArrayList how{"240", "8", "0.1"};
        if (stallAfter >= 0)
            how << "stall" << QByteArray::number(stallAfter);
        if (!fusepyInstalled())
            MIMOZA_SKIP("NOT RUN: python3-fusepy is not installed (scripts/deps.sh test)");
        const auto server = slowDrive(how);
        QVERIFY2(server && server->mounted(), "the slow drive did not mount");
        const QByteArray slow = m_root->file("slow");
        QVERIFY(startIn(m_root->path()) >= 0);

        QElapsedTimer timer;
        timer.start();
        openInFolderList(slow);
        const qint64 answeredAfter = timer.elapsed();
        if (stallAfter < 0) {
            // Beyond the limit, and listed all the same.
            QVERIFY2(answeredAfter > LimitMs, QByteArray::number(answeredAfter));
            QVERIFY(m_desktop.events.isEmpty());
            QCOMPARE(dir1()->path(), slow);
            QCOMPARE(m_form->browser().FileCount(), qint16(240));
            QCOMPARE(control<platform::FileList>("File1")->entry(239), QByteArray("f00239.txt"));
        } else {
            // 80 entries in about 1.1 s, then the limit of silence.
            QVERIFY2(answeredAfter > LimitMs && answeredAfter < 1100 + LimitMs + MarginMs,
                     QByteArray::number(answeredAfter));
            QCOMPARE(m_desktop.events, (QStringList{QStringLiteral("beep"),
                                                    QStringLiteral(u"box:フォルダーエラー")}));
            QVERIFY(m_desktop.boxes.last().text.contains(platform::errorText(ETIMEDOUT)));
            QCOMPARE(dir1()->path(), m_root->path());
        }
        m_form.reset();
    }
};

QTEST_MAIN(StoppedDriveTest)
#include "test_stopped_drive.moc"
