// Start-up: the time from starting a program to the first map of its window,
// and its peak memory (VmHWM) at that moment, under a private Xvfb and session
// bus. The program fills its drive, folder and file lists before it shows its
// window, so the map comes after the lists are filled; it is started in a
// folder of 5 files, in one of 32,767 and in one of 100,000 sub-folders.
//
// References: the least Qt Widgets program that maps a window of the same size
// (the bare window); the least window that lays out Japanese text before it
// maps (a menu bar and one label), which is the floor of any window showing
// Japanese text; Thunar's bulk renamer on five files.
// Each round starts every subject once, in a new random order; a comparison
// is the median of its per-round ratios, with their spread (min to max).

#include "Exec.h"
#include "Rounds.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The helpers this run started, to be ended however it ends.
std::vector<pid_t> g_helpers;

void stop(pid_t pid, bool group);

void cleanUp()
{
    while (!g_helpers.empty()) {
        stop(g_helpers.back(), false);
        g_helpers.pop_back();
    }
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    cleanUp();
    std::exit(1);
}

// Starts a helper that writes one line (a display number, a bus address) to
// the file descriptor it is told; returns its pid and that line.
std::pair<pid_t, std::string> startHelper(std::vector<std::string> argv, const std::string &fdFlag)
{
    int fds[2];
    if (::pipe(fds) != 0)
        fail("pipe");
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    for (std::string &arg : argv)
        if (arg == fdFlag)
            arg = std::to_string(fds[1]);
        else if (arg.ends_with("=" + fdFlag))
            arg = arg.substr(0, arg.size() - fdFlag.size()) + std::to_string(fds[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        bench::execArgv(argv);
    }
    ::close(fds[1]);
    g_helpers.push_back(pid);
    std::string line;
    pollfd pfd{fds[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&pfd, 1, 20000) > 0) {
        char buffer[256];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, std::size_t(n));
    }
    ::close(fds[0]);
    if (line.find('\n') == std::string::npos)
        return {pid, {}};
    return {pid, line.substr(0, line.find('\n'))};
}

void stop(pid_t pid, bool group)
{
    const pid_t target = group ? -pid : pid;
    ::kill(target, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep(10000);
    }
    ::kill(target, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0; // a window may be gone before its properties are read
}

struct Subject {
    std::string name;
    std::vector<std::string> argv;
    std::string folder; // where it starts
    std::vector<double> ms;
    std::vector<double> hwmMiB;
    std::vector<double> cpuMs;
};

struct RunResult {
    double ms;
    double hwmMiB;
    double cpuMs; // CPU time of all its threads: what other load on the machine barely moves
    int width, height;
};

double cpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double ns = 0;
        if (schedstat >> ns)
            total += ns;
    }
    return total / 1e6;
}

long statusKiB(pid_t pid, const char *field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

std::optional<long> windowPid(Display *display, Window window, Atom pidAtom)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success ||
        !data)
        return std::nullopt;
    std::optional<long> pid;
    if (format == 32 && count == 1)
        pid = long(*reinterpret_cast<unsigned long *>(data));
    XFree(data);
    return pid;
}

class Probe {
public:
    Probe(Display *display, std::string log) : m_display(display), m_log(std::move(log))
    {
        m_pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }

    // One start of argv, up to the first map of a top-level window of at least
    // 64x64 that belongs to the started process (helper windows are smaller).
    RunResult run(const std::vector<std::string> &argv, const std::string &folder)
    {
        XSync(m_display, False);
        XEvent event;
        while (XPending(m_display))
            XNextEvent(m_display, &event);

        const Clock::time_point start = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            if (::chdir(folder.c_str()) != 0)
                ::_exit(126);
            const int log = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            ::dup2(log, 1);
            ::dup2(log, 2);
            bench::execArgv(argv);
        }
        ::setpgid(pid, pid);

        const int fd = ConnectionNumber(m_display);
        const Clock::time_point deadline = start + std::chrono::seconds(60);
        for (;;) {
            while (XPending(m_display)) {
                XNextEvent(m_display, &event);
                const Clock::time_point at = Clock::now();
                if (event.type != MapNotify || event.xmap.override_redirect)
                    continue;
                const Window window = event.xmap.window;
                if (windowPid(m_display, window, m_pidAtom) != long(pid))
                    continue;
                XWindowAttributes attributes{};
                if (!XGetWindowAttributes(m_display, window, &attributes) ||
                    attributes.width < 64 || attributes.height < 64)
                    continue;
                RunResult result{std::chrono::duration<double, std::milli>(at - start).count(),
                                 double(statusKiB(pid, "VmHWM")) / 1024.0, cpuMs(pid),
                                 attributes.width, attributes.height};
                stop(pid, true);
                return result;
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                fail(argv[0] + " ended before mapping a window; see " + m_log);
            if (Clock::now() > deadline) {
                stop(pid, true);
                fail(argv[0] + " mapped no window within 60 s; see " + m_log);
            }
            pollfd pfd{fd, POLLIN, 0};
            ::poll(&pfd, 1, 50);
        }
    }

private:
    Display *m_display;
    std::string m_log;
    Atom m_pidAtom;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string fmt(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// figure / floor round by round: the median, and the spread (min to max).
// Both ran in the same round, so a slow spell of the machine weighs on both.
void compare(const std::string &label, const std::vector<double> &figure,
             const std::vector<double> &floor, const char *unit, double target)
{
    std::vector<double> ratios;
    for (std::size_t r = 0; r < figure.size() && r < floor.size(); ++r)
        ratios.push_back(figure[r] / floor[r]);
    const double ratio = median(ratios);
    const std::string targetText = target > 0 ? fmt("<=%gx", target) : "-";
    const char *met = target <= 0 ? "-" : ratio <= target ? "yes" : "no";
    std::printf("RESULT\t%s\t%s\t%s\t%.2fx\t%.2f-%.2fx\t%s\t%s\n", label.c_str(),
                fmt(unit, median(figure)).c_str(), fmt(unit, median(floor)).c_str(), ratio,
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), targetText.c_str(), met);
}

bool executable(const std::string &name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0;
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', begin), dirs.size());
        if (::access((dirs.substr(begin, end - begin) + "/" + name).c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::string program, bare, text, thunar = "thunar", locale = "C.UTF-8";
    std::vector<std::string> candidates;
    int runs = 21, warmup = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--program")
            program = argv[i + 1];
        else if (flag == "--bare")
            bare = argv[i + 1];
        else if (flag == "--text")
            text = std::filesystem::absolute(argv[i + 1]);
        else if (flag == "--thunar")
            thunar = argv[i + 1];
        else if (flag == "--candidate") // another build of the program, to weigh a change
            candidates.push_back(std::filesystem::absolute(argv[i + 1]));
        else if (flag == "--locale") // LC_ALL of every subject
            locale = argv[i + 1];
        else if (flag == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--warmup")
            warmup = std::max(0, std::atoi(argv[i + 1]));
        else
            fail("unknown flag " + flag);
    }
    if (program.empty() || bare.empty())
        fail("usage: bench_startup --program PATH --bare PATH [--text PATH] [--thunar PATH] "
             "[--candidate PATH]... [--locale LC_ALL] [--runs N] [--warmup N]");
    // The subjects start in another folder.
    program = std::filesystem::absolute(program);
    bare = std::filesystem::absolute(bare);
    if (const char *env = std::getenv("BENCH_STARTUP_RUNS"))
        runs = std::max(1, std::atoi(env));
    const bool withThunar = executable(thunar);

    char scratch[] = "/tmp/mimoza-startup-XXXXXX";
    if (!::mkdtemp(scratch))
        fail("mkdtemp");
    const std::string root = scratch;
    // The start folders: five files, and the most the file list shows.
    const std::string small = root + "/5 files", large = root + "/32767 files";
    const std::string folders = root + "/100000 folders";
    const std::string runtime = root + "/runtime";
    ::mkdir(small.c_str(), 0755);
    ::mkdir(large.c_str(), 0755);
    ::mkdir(folders.c_str(), 0755);
    for (int i = 0; i < 100000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s%06d", i % 2 ? "アルバム " : "Project-", i);
        ::mkdir((folders + name).c_str(), 0755);
    }
    ::mkdir(runtime.c_str(), 0700);
    std::vector<std::string> files;
    for (const char *name : {"写真 01.jpg", "写真 02.jpg", "メモ.txt", "Report.pdf", "notes.txt"}) {
        files.push_back(small + "/" + name);
        ::close(::open(files.back().c_str(), O_CREAT | O_WRONLY, 0644));
        ::close(::open((large + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    for (int i = 5; i < 32767; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s%05d.%s", i % 2 ? "写真_" : "IMG_", i,
                      i % 3 ? "jpg" : "txt");
        ::close(::open((large + name).c_str(), O_CREAT | O_WRONLY, 0644));
    }

    ::signal(SIGPIPE, SIG_IGN);
    const std::string display = startHelper({"Xvfb", "-displayfd", "@FD@", "-screen", "0",
                                             "1280x1024x24", "-nolisten", "tcp"},
                                            "@FD@")
                                    .second;
    if (display.empty())
        fail("Xvfb did not start");
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    // A session bus, as on any desktop: without one, GLib and Qt programs try
    // to start one themselves on every start.
    const std::string address =
        startHelper({"dbus-daemon", "--session", "--nofork", "--print-address=@FD@"}, "@FD@")
            .second;
    if (!address.empty())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The same, plain environment for every subject.
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("LC_ALL", locale.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SESSION_MANAGER");

    XSetErrorHandler(ignoreXErrors);
    Display *x = XOpenDisplay(nullptr);
    if (!x)
        fail("cannot open the Xvfb display");
    Probe probe(x, root + "/subjects.log");

    // The program's window size sets the reference windows', so that all keep
    // the same backing store.
    const RunResult first = probe.run({program}, small);
    const std::string size = std::to_string(first.width) + "x" + std::to_string(first.height);

    // The references do not read their start folder: they start in the small
    // one. Thunar's bulk renamer is given the five files, as a user would.
    std::vector<Subject> subjects{
        {"mimoza-filename, 5 files", {program}, small, {}, {}, {}},
        {"mimoza-filename, 32,767 files", {program}, large, {}, {}, {}},
        {"bare Qt window " + size, {bare, size}, small, {}, {}, {}},
        {"mimoza-filename, 100,000 folders", {program}, folders, {}, {}, {}}};
    constexpr std::size_t Small = 0, Large = 1, Bare = 2, Folders = 3;
    const std::size_t textIndex = subjects.size();
    if (!text.empty())
        subjects.push_back({"menu bar + one Japanese label", {text, size}, small, {}, {}, {}});
    const std::size_t thunarIndex = subjects.size();
    if (withThunar) {
        std::vector<std::string> thunarArgs{thunar, "--bulk-rename"};
        thunarArgs.insert(thunarArgs.end(), files.begin(), files.end());
        subjects.push_back({"thunar --bulk-rename (5 files)", thunarArgs, small, {}, {}, {}});
    }
    for (const std::string &candidate : candidates)
        subjects.push_back(
            {"candidate " + candidate + ", 5 files", {candidate}, small, {}, {}, {}});

    std::printf("Start-up under Xvfb :%s, session bus %s, LC_ALL=%s, %d warm-up + %d measured "
                "rounds, each in a new random order\n",
                display.c_str(), address.empty() ? "none" : "private", locale.c_str(), warmup,
                runs);
    std::fflush(stdout);
    bench::interleave(subjects.size(), warmup, runs, [&](std::size_t k, bool measured) {
        Subject &subject = subjects[k];
        const RunResult result = probe.run(subject.argv, subject.folder);
        if (measured) {
            subject.ms.push_back(result.ms);
            subject.hwmMiB.push_back(result.hwmMiB);
            subject.cpuMs.push_back(result.cpuMs);
        }
    });
    XCloseDisplay(x);
    cleanUp();

    std::printf("\n%-34s %10s %10s %10s %13s %14s\n", "subject (to first map)", "median", "min",
                "max", "CPU median", "VmHWM median");
    for (const Subject &s : subjects)
        std::printf("%-34s %7.1f ms %7.1f ms %7.1f ms %10.1f ms %10.1f MiB\n", s.name.c_str(),
                    median(s.ms), *std::min_element(s.ms.begin(), s.ms.end()),
                    *std::max_element(s.ms.begin(), s.ms.end()), median(s.cpuMs), median(s.hwmMiB));
    std::printf("\n");

    // Each size's targets against the label window: time, and peak memory.
    const struct {
        std::size_t index;
        const char *name;
        double timeTarget, memoryTarget;
    } sizes[] = {{Small, "5 files", 1.10, 0},
                 {Large, "32,767 files", 1.40, 1.15},
                 {Folders, "100,000 sub-folders", 2.5, 1.5}};
    const std::string in = " (" + locale + ")";
    for (const auto &[index, name, timeTarget, memoryTarget] : sizes) {
        const std::vector<double> &ms = subjects[index].ms;
        const std::string label =
            std::string("Start-up to mapped window") + in + ", " + name + ": ";
        // Thunar is set against the file folders only: it is given files.
        if (withThunar && index != Folders)
            compare(label + "program vs thunar --bulk-rename", ms, subjects[thunarIndex].ms,
                    "%.1f ms", 0.5);
        else if (!withThunar)
            std::printf("thunar not found: no comparison with Thunar's bulk renamer\n");
        if (!text.empty())
            compare(label + "program vs menu bar + Japanese label", ms, subjects[textIndex].ms,
                    "%.1f ms", timeTarget);
        compare(label + "program vs bare Qt window", ms, subjects[Bare].ms, "%.1f ms", 0);
    }
    if (!text.empty())
        compare("Start-up to mapped window" + in + ": menu bar + Japanese label vs bare Qt window",
                subjects[textIndex].ms, subjects[Bare].ms, "%.1f ms", 0);
    for (const auto &[index, name, timeTarget, memoryTarget] : sizes) {
        const std::vector<double> &mib = subjects[index].hwmMiB;
        const std::string label =
            std::string("Peak memory at map (VmHWM)") + in + ", " + name + ": ";
        compare(label + "program vs bare Qt window", mib, subjects[Bare].hwmMiB, "%.1f MiB", 0);
        if (!text.empty())
            compare(label + "program vs menu bar + Japanese label", mib, subjects[textIndex].hwmMiB,
                    "%.1f MiB", memoryTarget);
    }
    for (std::size_t k = thunarIndex + (withThunar ? 1 : 0); k < subjects.size(); ++k)
        compare("Start-up (candidate): " + subjects[k].name + " vs program, 5 files",
                subjects[k].ms, subjects[Small].ms, "%.1f ms", 0);
    std::fflush(stdout);

    std::filesystem::remove_all(root);
    return 0;
}
