// The real window (offscreen), in the locale the process runs in (the bench
// target runs it in C.UTF-8 and in ja_JP.UTF-8), timed on wall time in
// interleaved rounds:
// - opening a folder of 32,767 files by a double-click in the folder list,
//   from the click to the repaint of the count that says how many files it
//   holds, and a folder of 100,000 sub-folders, from the click to the repaint
//   of the folder list that shows them; each against the floor of any program
//   that counts a folder's entries: `ls -f | wc -l` on the same folder,
//   started and waited for (no sort, no window);
// - the longest time the window's event loop did not run during each of those
//   double-clicks, against the double-click's whole time: what the user sees
//   of the wait as a frozen window;
// - one key press in the name box holding 100,000 characters, from the key to
//   the repainted preview, against the same key press with 6 characters.

#include "Rounds.h"
#include "StallWatch.h"

#include "platform/files/Drives.h"
#include "platform/widgets/Desktop.h"
#include "platform/widgets/FolderList.h"
#include "platform/widgets/NameBox.h"
#include "ui/Form1.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int FileCount = 32767;
constexpr int FolderCount = 100000;
constexpr int LongName = 100000;
constexpr int ShortName = 6;

// The moment a widget paints while a condition holds.
class PaintWatch : public QObject {
public:
    std::function<bool()> awaited;
    bool painted = false;

    void watch(QWidget *widget, std::function<bool()> condition)
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
        m_widget = widget;
        widget->installEventFilter(this);
        awaited = std::move(condition);
        painted = false;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && awaited && awaited())
            painted = true;
        return false;
    }

private:
    QWidget *m_widget = nullptr;
};

// A desktop that never waits for a person: a message would spoil the figure.
class SilentDesktop final : public platform::Desktop {
public:
    void beep() override {}
    void messageBox(const platform::Message &message) override
    {
        std::fprintf(stderr, "bench_browse: unexpected message: %s\n", qPrintable(message.text));
        std::exit(1);
    }
    void endProgram() override {}
};

double threadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_browse: %s\n", what);
    std::exit(1);
}

QModelIndex findEntry(const QAbstractItemView *list, const QString &text)
{
    const QAbstractItemModel *model = list->model();
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, text, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// `ls -f | wc -l` in folder, through the shell as a user types it; fails
// unless it counts entries (with "." and ".."). Started by posix_spawn, which
// shares this process's memory with the child until the exec: a fork would
// mark every page of the window's process copy-on-write, and the window's
// next writes (a key in a long name writes hundreds to about 1,800 pages)
// would each fault: a cost of the floor's start, which the program never
// pays.
double countWithLs(const QByteArray &folder, int entries)
{
    int fds[2];
    if (::pipe(fds) != 0)
        fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    char sh[] = "sh", dashC[] = "-c", command[] = "ls -f | wc -l";
    char *argv[] = {sh, dashC, command, nullptr};
    const bench::Clock::time_point start = bench::Clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        fail("cannot start sh");
    ::close(fds[1]);
    char text[32] = {};
    std::size_t got = 0;
    for (ssize_t n;
         got + 1 < sizeof text && (n = ::read(fds[0], text + got, sizeof text - 1 - got)) > 0;)
        got += std::size_t(n);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    const double seconds = bench::secondsSince(start);
    if (std::atoi(text) != entries + 2)
        fail("ls -f | wc -l counted another number of entries");
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *locale = std::setlocale(LC_COLLATE, nullptr);
    const std::string in = " (" + std::string(locale ? locale : "?") + ")";

    QTemporaryDir root;
    if (!root.isValid())
        fail("no temporary folder");
    const QByteArray top = QFile::encodeName(root.path());
    const QByteArray big = top + "/big", many = top + "/many";
    ::mkdir(big.constData(), 0755);
    ::mkdir(many.constData(), 0755);
    for (int i = 0; i < FileCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s%05d.%s", i % 2 ? "写真_" : "IMG_", i,
                      i % 3 ? "jpg" : "txt");
        ::close(::open((big + name).constData(), O_CREAT | O_WRONLY, 0644));
    }
    for (int i = 0; i < FolderCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s%06d", i % 2 ? "アルバム " : "Project-", i);
        ::mkdir((many + name).constData(), 0755);
    }
    if (::chdir(top.constData()) != 0)
        fail("cannot enter the temporary folder");

    platform::SystemDrives drives;
    SilentDesktop desktop;
    ui::Form1 window(drives, desktop);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        fail("the window was not shown");
    auto *dir1 = window.findChild<platform::FolderList *>(QStringLiteral("Dir1"));
    auto *label1 = window.findChild<QLabel *>(QStringLiteral("Label1"));
    auto *label5 = window.findChild<QLabel *>(QStringLiteral("Label5"));
    auto *text1 = window.findChild<platform::NameBox *>(QStringLiteral("Text1"));
    if (!dir1 || !label1 || !label5 || !text1)
        fail("a control is missing from the window");
    PaintWatch watch;
    bench::StallWatch stalls;
    const QString topName = QFile::decodeName(top.mid(top.lastIndexOf('/') + 1));

    // The user double-clicks a folder below the folder shown, and waits until
    // the widget that answers paints; going back up to the top folder is not
    // timed. The longest stall of the event loop meanwhile goes to stall.
    const auto doubleClick = [&](const QString &name, const QByteArray &folder, QWidget *answer,
                                 std::function<bool()> answered, std::vector<double> &stall) {
        const QModelIndex entry = findEntry(dir1, name);
        if (!entry.isValid())
            fail("no such folder in the folder list");
        dir1->scrollTo(entry);
        QCoreApplication::processEvents();
        const QPoint at = dir1->visualRect(entry).center();
        // The first press of the double-click, as the view gets it.
        QTest::mousePress(dir1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(dir1->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        watch.watch(answer, std::move(answered));
        stalls.start();
        const bench::Clock::time_point start = bench::Clock::now();
        QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, at);
        while (!watch.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (bench::secondsSince(start) > 30)
                fail(dir1->path() == folder ? "the answer was not repainted"
                                            : "the double-click did not open the folder");
        }
        const double seconds = bench::secondsSince(start);
        stall.push_back(stalls.stop());
        if (dir1->path() != folder)
            fail("the double-click did not open the folder");
        const QModelIndex back = findEntry(dir1, topName);
        if (!back.isValid())
            fail("no way back to the top folder");
        Q_EMIT dir1->activated(back);
        QCoreApplication::processEvents();
        return seconds;
    };
    std::vector<double> bigStalls, manyStalls;
    const auto openBig = [&] {
        const QString count = QString::number(FileCount);
        return doubleClick(
            QStringLiteral("big"), big, label1, [&, count] { return label1->text() == count; },
            bigStalls);
    };
    const auto openMany = [&] {
        return doubleClick(
            QStringLiteral("many"), many, dir1->viewport(), [&] { return dir1->path() == many; },
            manyStalls);
    };

    // One key press in the name box holding length characters, to the
    // repainted preview. The box holds one of two texts in turn, set before
    // the key (untimed), so that every key changes the preview.
    bool other = false;
    std::vector<double> longKeyCpu, shortKeyCpu;
    const auto keyPress = [&](int length) {
        other = !other;
        const QString before(length, other ? u'x' : u'y');
        text1->setText(before);
        QCoreApplication::processEvents();
        const QString preview = u'\\' + before + QStringLiteral("***");
        watch.watch(label5, [&, preview] { return label5->text() == preview; });
        const double cpuStart = threadCpuSeconds();
        const bench::Clock::time_point start = bench::Clock::now();
        QTest::keyClick(text1, Qt::Key_A);
        while (!watch.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (bench::secondsSince(start) > 30)
                fail("the preview was not repainted");
        }
        const double seconds = bench::secondsSince(start);
        (length == LongName ? longKeyCpu : shortKeyCpu).push_back(threadCpuSeconds() - cpuStart);
        return seconds;
    };

    std::printf("The window, offscreen (wall time); process locale %s\n", locale ? locale : "?");
    std::fflush(stdout);
    std::vector<bench::Subject> subjects{
        {"double-click to count shown, 32,767 files" + in, openBig, {}},
        {"ls -f | wc -l, 32,767 files", [&] { return countWithLs(big, FileCount); }, {}},
        {"double-click to list shown, 100,000 folders" + in, openMany, {}},
        {"ls -f | wc -l, 100,000 folders", [&] { return countWithLs(many, FolderCount); }, {}},
        {"key press, 100,000 characters" + in, [&] { return keyPress(LongName); }, {}},
        {"key press, 6 characters" + in, [&] { return keyPress(ShortName); }, {}},
    };
    bench::runRounds(subjects, 21, 1, 2);
    bench::report(subjects, {{"Open a folder of 32,767 files" + in +
                                  ": double-click to count repainted vs ls -f | wc -l",
                              0, 1, 2.0},
                             {"Open a folder of 100,000 sub-folders" + in +
                                  ": double-click to folder list repainted vs ls -f | wc -l",
                              2, 3, 3.0}});
    // The warm-up rounds' stalls are left out as their times are.
    const auto measured = [](std::vector<double> all, std::size_t kept) {
        all.erase(all.begin(), all.end() - std::ptrdiff_t(std::min(kept, all.size())));
        return all;
    };
    bench::printWithin("Longest event-loop stall" + in +
                           ", opening 32,767 files: stall vs whole double-click",
                       measured(bigStalls, subjects[0].seconds.size()), subjects[0].seconds, 0.1);
    bench::printWithin("Longest event-loop stall" + in +
                           ", opening 100,000 sub-folders: stall vs whole double-click",
                       measured(manyStalls, subjects[2].seconds.size()), subjects[2].seconds, 0.1);
    bench::printWithin("Key press in a name of 100,000 characters" + in +
                           ": to preview repainted vs the same with 6 characters",
                       subjects[4].seconds, subjects[5].seconds, 0.016);
    // The same on the CPU time of the window's thread, which the other load
    // of a shared machine barely moves (for information).
    bench::printWithin("Key press in a name of 100,000 characters" + in +
                           ", CPU time of the window's thread: vs the same with 6 characters",
                       measured(longKeyCpu, subjects[4].seconds.size()),
                       measured(shortKeyCpu, subjects[5].seconds.size()), 0.016);
    return 0;
}
