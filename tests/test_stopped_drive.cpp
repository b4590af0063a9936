// A drive whose server is gone, made real: a bindfs mount whose process is
// stopped, so that every call on it blocks as on a hard network mount whose
// server went away. The real window with the real system drives must still
// start, answer the choice of that drive with the drive error, and refuse to
// open its folder, each within the time limit.
//
// Needs root and /dev/fuse; without them it says so and skips. The mount is
// made in a mount namespace of this test's own, so that nothing else on the
// machine can stumble on the stopped drive. It is always resumed and taken
// down by StoppedMount; should this process die first, the cleanup script
// (a CTest fixture) resumes and ends the server from the state file.
#include "platform/files/ErrorText.h"
#include "platform/files/NativeName.h"
#include "platform/files/TimedCall.h"
#include "platform/widgets/DriveList.h"
#include "platform/widgets/FileList.h"
#include "platform/widgets/FolderList.h"

#include "WindowFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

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

// The slack allowed beyond the time limit for the rest of one user action.
constexpr qint64 MarginMs = 2000;
constexpr qint64 LimitMs = platform::DriveAnswerLimit.count();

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

// bindfs over source at mountPoint, whose process can be stopped; resumed and
// taken down when this goes out of scope, whatever happened meanwhile.
class StoppedMount {
public:
    StoppedMount(const QByteArray &bindfs, const QByteArray &source, const QByteArray &mountPoint)
        : m_mountPoint(mountPoint), m_state(qgetenv("MIMOZA_STOPPED_DRIVE_STATE"))
    {
        // In the foreground, so that the process we stop is the server itself.
        const char *argv[] = {bindfs.constData(), "-f", source.constData(), mountPoint.constData(),
                              nullptr};
        if (::posix_spawn(&m_pid, bindfs.constData(), nullptr, nullptr,
                          const_cast<char *const *>(argv), environ) != 0) {
            m_pid = 0;
            return;
        }
        if (!m_state.isEmpty()) {
            QFile state(QFile::decodeName(m_state));
            if (state.open(QIODevice::WriteOnly))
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
    ~StoppedMount()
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
            QFile::remove(QFile::decodeName(m_state));
    }
    StoppedMount(const StoppedMount &) = delete;
    StoppedMount &operator=(const StoppedMount &) = delete;

    bool mounted() const { return m_mounted; }

private:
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
    std::unique_ptr<StoppedMount> m_mount;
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

    // Opens the folder list's entry for folder as a user does: select it and
    // press Enter.
    void openInFolderList(const QByteArray &folder)
    {
        QTreeWidgetItemIterator it(dir1());
        while (*it && (*it)->data(0, Qt::UserRole).toByteArray() != folder)
            ++it;
        QVERIFY2(*it, folder.constData());
        dir1()->setCurrentItem(*it);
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
        m_mount = std::make_unique<StoppedMount>(m_bindfs, m_root->file("src"), mountPoint());
        QVERIFY2(m_mount->mounted(), "bindfs did not mount");
    }

    void cleanup()
    {
        m_form.reset();
        QVERIFY(::chdir("/") == 0);
        qputenv("HOME", m_home);
        m_mount.reset(); // resumes the server: the looks still blocked end now
        m_root.reset();
    }

    void choosingTheStoppedDriveGivesTheDriveError()
    {
        m_mount->stop();
        const qint64 shownAfter = startIn(m_root->file("start"));
        QVERIFY(shownAfter >= 0 && shownAfter < MarginMs);
        const QString stopped = QFile::decodeName(mountPoint());
        QCOMPARE(drive1()->drive(), QStringLiteral("/"));

        // Opening the drive list re-reads the drives without asking any of them.
        QElapsedTimer timer;
        timer.start();
        drive1()->showPopup();
        drive1()->hidePopup();
        QVERIFY(timer.elapsed() < MarginMs);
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
        QVERIFY2(text.contains(platform::displayName(mountPoint())) &&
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
    // one limit for it, then starts in the home folder.
    void aStoppedStartFolderGivesWayToHome()
    {
        qputenv("HOME", m_root->file("home"));
        QVERIFY(::chdir(mountPoint().constData()) == 0);
        m_mount->stop();
        QElapsedTimer shown;
        shown.start();
        m_form = std::make_unique<ui::Form1>(m_drives, m_desktop);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        const qint64 shownAfter = shown.elapsed();
        QVERIFY2(shownAfter < LimitMs + MarginMs, QByteArray::number(shownAfter));
        QCOMPARE(dir1()->path(), m_root->file("home"));
        QVERIFY(m_desktop.events.isEmpty());
    }
};

QTEST_MAIN(StoppedDriveTest)
#include "test_stopped_drive.moc"
