// How long the window's event loop goes without running while a batch of 201
// renames waits on a network drive: a FUSE drive of the benchmark's own
// (delayed_drive.py) that answers every request of the kernel 2 ms late, as
// a server that far away does. The real window (offscreen) is clicked, and a
// 1 ms timer on the window's thread notes the longest gap between its ticks,
// from the click to the return of the handler (the message box answers at
// once). The floor is the same measure on a bare event loop while a bare
// thread makes the same renames (renameListedFiles) on the same drive: what
// the work and the machine's scheduling cost any program that keeps its loop
// running. Interleaved rounds. The batch's duration is printed beside it: the
// stall when the batch held the window's thread. As root only (a FUSE mount
// of its own, always unmounted at the end); without root the batch runs on a
// local folder. The files get their old names back outside the timed part.

#include "Exec.h"
#include "Rounds.h"
#include "StallWatch.h"

#include "core/BatchRename.h"
#include "core/RenameSettings.h"
#include "platform/files/Drives.h"
#include "platform/files/FolderHandle.h"
#include "platform/widgets/Desktop.h"
#include "ui/Form1.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FileCount = core::NameTableSize;
constexpr int DelayMs = 2;
constexpr double StallTargetSeconds = 0.100;

// ---- the mount ----

std::string g_mount;

void unmount()
{
    if (g_mount.empty())
        return;
    if (::umount2(g_mount.c_str(), 0) != 0)
        ::umount2(g_mount.c_str(), MNT_DETACH);
    g_mount.clear();
}

void onSignal(int signal)
{
    unmount();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

bool isMounted(const std::string &point)
{
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);)
        if (line.find(" " + point + " ") != std::string::npos)
            return true;
    return false;
}

std::string g_scratch; // removed at every exit, once nothing is mounted in it

void removeScratch()
{
    if (g_scratch.empty() || !g_mount.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(g_scratch, error);
    g_scratch.clear();
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_batch: %s\n", what.c_str());
    if (::chdir("/") != 0) // out of the drive, so that it can be unmounted
        std::perror("chdir /");
    unmount();
    removeScratch();
    std::exit(1);
}

// The delayed drive over source at point, in the background.
bool mountDelayedDrive(const std::string &source, const std::string &point)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        bench::execArgv({DELAYED_DRIVE_SCRIPT, source, point, std::to_string(DelayMs)});
    }
    if (pid < 0)
        return false;
    for (int i = 0; i < 200 && !isMounted(point); ++i)
        ::usleep(50000);
    if (!isMounted(point))
        return false;
    g_mount = point;
    return true;
}

// ---- the window ----

// A desktop that never waits for a person; keeps the last message.
class SilentDesktop final : public platform::Desktop {
public:
    QString message;
    void beep() override {}
    void messageBox(const platform::Message &m) override { message = m.text; }
    void endProgram() override {}
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    char scratch[] = "/tmp/mimoza-batch-XXXXXX";
    if (!::mkdtemp(scratch))
        fail("no temporary folder");
    const std::string root = scratch, source = root + "/source", point = root + "/drive";
    g_scratch = root;
    ::mkdir(source.c_str(), 0755);
    ::mkdir(point.c_str(), 0755);
    std::atexit(unmount);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::signal(signal, onSignal);

    std::string drive = "FUSE, " + std::to_string(DelayMs) + " ms a request";
    std::string folder = point;
    if (::geteuid() != 0) {
        std::printf("note: not root: no FUSE mount of its own; the batch runs on a local "
                    "folder\n");
        drive = "local folder";
        folder = source;
    } else if (!mountDelayedDrive(source, point)) {
        fail("cannot mount the delayed drive (python3-fusepy, /dev/fuse)");
    }

    std::vector<std::string> names;
    for (int i = 0; i < FileCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "写真_%03d.jpg", i);
        names.emplace_back(name);
        ::close(::open((source + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    if (::chdir(folder.c_str()) != 0)
        fail("cannot enter the folder");

    platform::SystemDrives drives;
    SilentDesktop desktop;
    ui::Form1 window(drives, desktop);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        fail("the window was not shown");
    auto *command1 = window.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *option1 = window.findChild<QRadioButton *>(QStringLiteral("Option1"));
    if (!command1 || !option1)
        fail("no convert button or letter A in the window");
    QTest::mouseClick(option1, Qt::LeftButton);

    bench::StallWatch meter;
    const auto renameBack = [&] {
        for (const std::string &name : names)
            if (::rename((folder + "/A" + name).c_str(), (folder + "/" + name).c_str()) != 0)
                fail("cannot give " + name + " its name back: " + std::strerror(errno));
    };
    std::vector<double> durations;
    const auto batch = [&] {
        desktop.message.clear();
        const auto start = bench::Clock::now();
        meter.start();
        QTest::mouseClick(command1, Qt::LeftButton);
        const double longest = meter.stop();
        durations.push_back(bench::secondsSince(start));
        if (desktop.message != QStringLiteral(u"もう、終わったヨ!!"))
            fail("the batch did not finish: " + desktop.message.toStdString());
        renameBack();
        return longest;
    };
    // The same renames on a bare thread beside a bare event loop.
    const QByteArray path = QByteArray::fromStdString(folder);
    core::RenameSettings letterA;
    letterA.LetterCode = QStringLiteral("A");
    const auto beside = [&] {
        const platform::FolderHandle handle(path);
        core::NameTable table;
        core::BatchOutcome outcome;
        QEventLoop loop;
        meter.start();
        std::thread worker([&] {
            outcome = core::renameListedFiles(
                FileCount, [&](int i) { return QByteArray::fromStdString(names[std::size_t(i)]); },
                handle, path, letterA, table);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        const double longest = meter.stop();
        if (outcome.kind != core::BatchOutcome::Finished)
            fail("the renames beside the loop did not finish: " +
                 core::batchMessage(outcome).text.toStdString());
        renameBack();
        return longest;
    };

    std::printf("The longest event-loop stall during a batch of %d renames on %s\n", FileCount,
                drive.c_str());
    std::fflush(stdout);
    batch(); // warms the drive
    durations.clear();
    std::vector<bench::Subject> subjects{
        {"longest stall, batch on " + drive, batch, {}},
        {"longest stall, same renames beside a bare loop", beside, {}},
    };
    bench::runRounds(subjects, 3, 1, 0);
    // The batch's durations, one a round: the stall when the batch ran on the
    // window's thread.
    subjects.push_back({"batch duration on " + drive, {}, durations});
    const std::string batchOn = "A batch of 201 renames on " + drive;
    bench::report(
        subjects,
        {{batchOn + ": longest event-loop stall vs a bare loop's beside the same renames", 0, 1, 0},
         {batchOn + ": its duration (the stall when it held the window) vs the "
                    "longest stall now (info)",
          2, 0, 0}});
    // The target is a time a user feels, not a ratio: every round within it.
    const auto &stalls = subjects[0].seconds;
    const double worst = *std::max_element(stalls.begin(), stalls.end());
    std::printf(
        "RESULT\t%s\t%s\t%s\t%.2fx\t%.2f-%.2fx\t%s\t%s\n",
        ("Longest event-loop stall in a batch of 201 on " + drive + ", worst round vs 100 ms")
            .c_str(),
        bench::formatTime(worst).c_str(), bench::formatTime(StallTargetSeconds).c_str(),
        worst / StallTargetSeconds,
        *std::min_element(stalls.begin(), stalls.end()) / StallTargetSeconds,
        worst / StallTargetSeconds, "<=1x", worst <= StallTargetSeconds ? "yes" : "no");
    std::fflush(stdout);

    window.close();
    if (::chdir("/") != 0)
        fail("cannot leave the folder");
    unmount();
    removeScratch();
    return 0;
}
