// Opening a folder of 32,767 files by a double-click in the folder list, from
// the click to the repaint of the count that says how many files it holds,
// in the real window (offscreen), in the locale the process runs in (the bench
// target runs it in C.UTF-8 and in ja_JP.UTF-8). Against the floor of any
// program that counts a folder's files: `ls -f | wc -l` on the same folder,
// started and waited for (no sort, no window). Both are wall times, taken in
// interleaved rounds.

#include "Exec.h"
#include "Rounds.h"

#include "platform/files/Drives.h"
#include "platform/widgets/Desktop.h"
#include "platform/widgets/FolderList.h"
#include "ui/Form1.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int FileCount = 32767;

// The moment the count label paints the text awaited.
class PaintWatch : public QObject {
public:
    QString awaited;
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && static_cast<QLabel *>(watched)->text() == awaited)
            painted = true;
        return false;
    }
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

QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found =
        tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_browse: %s\n", what);
    std::exit(1);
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
    const QByteArray big = top + "/big";
    ::mkdir(big.constData(), 0755);
    for (int i = 0; i < FileCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s%05d.%s", i % 2 ? "写真_" : "IMG_", i,
                      i % 3 ? "jpg" : "txt");
        ::close(::open((big + name).constData(), O_CREAT | O_WRONLY, 0644));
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
    if (!dir1 || !label1)
        fail("no folder list or count in the window");
    PaintWatch watch;
    label1->installEventFilter(&watch);
    const QString topName = QFile::decodeName(top.mid(top.lastIndexOf('/') + 1));

    // The user double-clicks "big" below the folder shown, and waits for the
    // count; going back up to the top folder is not timed.
    const auto openBig = [&] {
        QTreeWidgetItem *item = findItem(dir1, QStringLiteral("big"));
        if (!item)
            fail("no folder \"big\" in the folder list");
        dir1->scrollToItem(item);
        QCoreApplication::processEvents();
        const QPoint at = dir1->visualItemRect(item).center();
        // The first press of the double-click, as the view gets it.
        QTest::mousePress(dir1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(dir1->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        watch.awaited = QString::number(FileCount);
        watch.painted = false;
        const bench::Clock::time_point start = bench::Clock::now();
        QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, at);
        while (!watch.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (bench::secondsSince(start) > 30)
                fail(dir1->path() == big ? "the count was not repainted"
                                         : "the double-click did not open the folder");
        }
        const double seconds = bench::secondsSince(start);
        if (dir1->path() != big)
            fail("the double-click did not open the folder");
        QTreeWidgetItem *back = findItem(dir1, topName);
        if (!back)
            fail("no way back to the top folder");
        Q_EMIT dir1->itemActivated(back, 0);
        QCoreApplication::processEvents();
        return seconds;
    };

    // `ls -f | wc -l` in the folder, through the shell as a user types it.
    const auto countWithLs = [&] {
        int fds[2];
        if (::pipe(fds) != 0)
            fail("pipe");
        const bench::Clock::time_point start = bench::Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            if (::chdir(big.constData()) != 0)
                ::_exit(126);
            bench::execArgv({"sh", "-c", "ls -f | wc -l"});
        }
        ::close(fds[1]);
        char text[32] = {};
        std::size_t got = 0;
        for (ssize_t n;
             got + 1 < sizeof text && (n = ::read(fds[0], text + got, sizeof text - 1 - got)) > 0;)
            got += std::size_t(n);
        ::close(fds[0]);
        ::waitpid(pid, nullptr, 0);
        const double seconds = bench::secondsSince(start);
        if (std::atoi(text) != FileCount + 2) // with "." and ".."
            fail("ls -f | wc -l counted another number of entries");
        return seconds;
    };

    std::printf("Opening a folder of %d files by a double-click (wall time); process locale %s\n",
                FileCount, locale ? locale : "?");
    std::fflush(stdout);
    std::vector<bench::Subject> subjects{
        {"double-click to count shown" + in, openBig, {}},
        {"ls -f | wc -l", countWithLs, {}},
    };
    bench::runRounds(subjects, 21, 1, 2);
    bench::report(subjects, {{"Open a folder of 32,767 files" + in +
                                  ": double-click to count repainted vs ls -f | wc -l",
                              0, 1, 2.0}});
    return 0;
}
