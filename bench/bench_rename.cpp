// One batch of 201 renames through the batch service, against the floor of the
// same work: bare renameat2(RENAME_NOREPLACE) calls relative to an open handle
// of the folder, with the bare old and new names prepared beforehand, then one
// fsync of the folder (the batch puts its renames on the device before it
// returns). Timed on a tmpfs and on an ext4 image mounted through a loop
// device, both made here as root; and on a FUSE mount (bindfs) whose file
// system cannot rename without replacing, where the batch takes the
// link-then-unlink way and its floor is a bare linkat + unlinkat loop. The
// sync's own cost is shown against the renames without it. Every mount is
// undone however the run ends. The files get their old names back, on the
// device, outside the timed part.
//
// As a network user meets it: sshfs to a local sftp-server through a relay
// (sftp_relay.py) that holds back each direction by 1 ms and by 10 ms, the
// batch (which there moves each old name aside, links the new name to it and
// removes the hidden one) against the same bare linkat + unlinkat loop through that mount, in
// rounds of their own (each takes seconds); and the SFTP requests per file
// of each, counted in the relay.

#include "Exec.h"
#include "Rounds.h"

#include "core/BatchRename.h"
#include "core/RenameSettings.h"
#include "platform/files/AsideNames.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/Listing.h"
#include "platform/files/Rename.h"
#include "platform/files/SystemCalls.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef MIMOZA_BENCH_DIR
#define MIMOZA_BENCH_DIR "."
#endif

namespace {

constexpr int FileCount = core::NameTableSize;

// The mount points this run made, undone in reverse order at every exit.
std::vector<std::string> g_mounts;

void unmountAll()
{
    while (!g_mounts.empty()) {
        const char *point = g_mounts.back().c_str();
        if (::umount2(point, 0) != 0 && errno != EINVAL)
            ::umount2(point, MNT_DETACH); // still busy: detach it now, gone when unused
        g_mounts.pop_back();
    }
}

void onSignal(int signal)
{
    unmountAll();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Runs a command (no shell) with its output kept out of the report.
bool runCommand(const std::vector<std::string> &argv)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        bench::execArgv(argv);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool isMountPoint(const std::string &path)
{
    struct stat self {
    }, parent{};
    return ::stat(path.c_str(), &self) == 0 && ::stat((path + "/..").c_str(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

core::RenameSettings g_settings;

// A folder of FileCount files, and an open handle of it.
struct Folder {
    std::string name; // which file system, for the report
    QByteArray path;
    int fd = -1;
    std::shared_ptr<platform::FolderHandle> handle; // the program's own, as the file list keeps it
    std::vector<QByteArray> names;                  // as listed
    std::vector<QByteArray> newNames;               // prefix + name, as the batch gives them
    bool fuse = false;
    bool linkWay = false; // the batch is given the link-then-unlink way explicitly
    pid_t relay = 0;      // sshfs through the delaying relay: the relay's process
    QByteArray counts;    // where the relay writes its request counts
};

Folder folderAt(std::string name, const std::string &path, bool fuse = false)
{
    Folder folder;
    folder.name = std::move(name);
    folder.path = QByteArray::fromStdString(path);
    folder.fuse = fuse;
    return folder;
}

bool fill(Folder &folder)
{
    const QByteArray prefix = g_settings.prefix().toUtf8();
    for (int i = 0; i < FileCount; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "写真_%03d.jpg", i);
        folder.names.emplace_back(text);
        folder.newNames.push_back(prefix + folder.names.back());
        const QByteArray path = folder.path + '/' + folder.names.back();
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0) {
            std::perror(path.constData());
            return false;
        }
        ::close(fd);
    }
    folder.fd = ::open(folder.path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folder.handle = std::make_shared<platform::FolderHandle>(folder.path);
    return folder.fd >= 0 && folder.handle->isOpen();
}

// The one call of the program that is timed: the batch on every listed file
// of the folder, relative to the handle taken when it was listed, by the
// program's own way or by the link-then-unlink way alone.
core::BatchOutcome renameBatch(const Folder &folder, core::NameTable &table, bool linkWay)
{
    const auto entryAt = [&](int i) { return folder.names[std::size_t(i)]; };
    if (linkWay)
        return core::renameListedFiles(FileCount, entryAt, *folder.handle, folder.path, g_settings,
                                       table, platform::renameByLink);
    return core::renameListedFiles(FileCount, entryAt, *folder.handle, folder.path, g_settings,
                                   table);
}

// Gives every file its old name back, and puts that on the device so that
// every timed run starts from a drive with nothing left to write; not timed.
void renameBack(const Folder &folder)
{
    for (int i = 0; i < FileCount; ++i)
        if (::renameat(folder.fd, folder.newNames[std::size_t(i)].constData(), folder.fd,
                       folder.names[std::size_t(i)].constData()) != 0) {
            std::fprintf(stderr, "bench_rename: cannot rename back in %s: %s\n",
                         folder.path.constData(), std::strerror(errno));
            unmountAll();
            std::exit(1);
        }
    ::syncfs(folder.fd);
}

[[noreturn]] void failed(const Folder &folder, const char *what)
{
    std::fprintf(stderr, "bench_rename: %s failed on %s: %s\n", what, folder.name.c_str(),
                 std::strerror(errno));
    unmountAll();
    std::exit(1);
}

// The folder synced as the batch syncs it; a drive that cannot sync a
// folder (FUSE servers without it answer ENOSYS, which the kernel keeps to
// itself) is no failure.
void syncFolder(const Folder &folder)
{
    if (::fsync(folder.fd) != 0 && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        failed(folder, "fsync");
}

double floorRenameat2(const Folder &folder, bool synced)
{
    const bench::Clock::time_point start = bench::Clock::now();
    for (int i = 0; i < FileCount; ++i)
        if (::renameat2(folder.fd, folder.names[std::size_t(i)].constData(), folder.fd,
                        folder.newNames[std::size_t(i)].constData(), RENAME_NOREPLACE) != 0)
            failed(folder, "renameat2");
    if (synced)
        syncFolder(folder);
    const double seconds = bench::secondsSince(start);
    renameBack(folder);
    return seconds;
}

// For information: the same calls by full paths, as the batch makes them
// while it renames by paths; the gap to the floor is the path walk.
double fullPathRenameat2(const Folder &folder)
{
    std::vector<QByteArray> from, to;
    for (int i = 0; i < FileCount; ++i) {
        from.push_back(folder.path + '/' + folder.names[std::size_t(i)]);
        to.push_back(folder.path + '/' + folder.newNames[std::size_t(i)]);
    }
    const bench::Clock::time_point start = bench::Clock::now();
    for (int i = 0; i < FileCount; ++i)
        if (::renameat2(AT_FDCWD, from[std::size_t(i)].constData(), AT_FDCWD,
                        to[std::size_t(i)].constData(), RENAME_NOREPLACE) != 0)
            failed(folder, "renameat2");
    const double seconds = bench::secondsSince(start);
    renameBack(folder);
    return seconds;
}

// The settling of hidden names left by a run cut short, which every run
// makes before its first rename: here none is left, so its cost is reading
// the folder. Its floor is that reading, bare.
double settleAside(const Folder &folder)
{
    const bench::Clock::time_point start = bench::Clock::now();
    if (!platform::settleAsideNames(*folder.handle).kept.empty())
        failed(folder, "settleAsideNames");
    return bench::secondsSince(start);
}

double floorReadFolder(const Folder &folder)
{
    const bench::Clock::time_point start = bench::Clock::now();
    const int fd = ::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir)
        failed(folder, "opendir");
    unsigned entries = 0;
    while (::readdir(dir))
        ++entries;
    ::closedir(dir);
    if (entries < unsigned(FileCount))
        failed(folder, "readdir");
    return bench::secondsSince(start);
}

void linkUnlinkLoop(const Folder &folder)
{
    for (int i = 0; i < FileCount; ++i)
        if (::linkat(folder.fd, folder.names[std::size_t(i)].constData(), folder.fd,
                     folder.newNames[std::size_t(i)].constData(), 0) != 0 ||
            ::unlinkat(folder.fd, folder.names[std::size_t(i)].constData(), 0) != 0)
            failed(folder, "linkat/unlinkat");
}

double floorLinkUnlink(const Folder &folder, bool synced)
{
    const bench::Clock::time_point start = bench::Clock::now();
    linkUnlinkLoop(folder);
    if (synced)
        syncFolder(folder);
    const double seconds = bench::secondsSince(start);
    renameBack(folder);
    return seconds;
}

void checkedBatch(const Folder &folder, bool linkWay)
{
    core::NameTable table;
    const core::BatchOutcome outcome = renameBatch(folder, table, linkWay);
    if (outcome.kind != core::BatchOutcome::Finished || outcome.renamed != FileCount ||
        outcome.syncError != 0) {
        errno = outcome.syncError != 0 ? outcome.syncError : outcome.result.error;
        failed(folder, "the batch");
    }
}

double batch(const Folder &folder, bool linkWay)
{
    const bench::Clock::time_point start = bench::Clock::now();
    checkedBatch(folder, linkWay);
    const double seconds = bench::secondsSince(start);
    renameBack(folder);
    return seconds;
}

// Whether renameat2 with RENAME_NOREPLACE works in the folder.
bool noReplaceWorks(const Folder &folder)
{
    const char *probe = "probe-a", *renamed = "probe-b";
    ::close(::openat(folder.fd, probe, O_CREAT | O_WRONLY, 0644));
    const bool works = ::renameat2(folder.fd, probe, folder.fd, renamed, RENAME_NOREPLACE) == 0;
    ::unlinkat(folder.fd, works ? renamed : probe, 0);
    return works;
}

// The relay's request counts so far, by type.
std::map<std::string, long> requestCounts(const Folder &folder)
{
    const std::string path = folder.counts.toStdString();
    struct stat before {};
    ::stat(path.c_str(), &before);
    ::kill(folder.relay, SIGUSR1);
    std::map<std::string, long> counts;
    // The relay rewrites the file whole; wait for the new one.
    for (int i = 0; i < 200; ++i) {
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 &&
            (now.st_ino != before.st_ino || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
             now.st_mtim.tv_sec != before.st_mtim.tv_sec))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (FILE *file = std::fopen(path.c_str(), "r")) {
        char name[128];
        long n = 0;
        while (std::fscanf(file, "%127s %ld", name, &n) == 2)
            counts[name] = n;
        std::fclose(file);
    }
    return counts;
}

// The requests that one run of work sends, per file (or in all, for a
// count of 1), by type.
std::string requestsPerFile(const Folder &folder, const std::function<void()> &work,
                            int files = FileCount)
{
    const std::map<std::string, long> before = requestCounts(folder);
    work();
    std::map<std::string, long> after = requestCounts(folder);
    long total = 0;
    std::string parts;
    for (const auto &[name, n] : after) {
        const auto found = before.find(name);
        const long sent = n - (found == before.end() ? 0 : found->second);
        if (sent <= 0)
            continue;
        total += sent;
        char text[96];
        std::snprintf(text, sizeof text, "%s%s %.1f", parts.empty() ? "" : ", ", name.c_str(),
                      double(sent) / files);
        parts += text;
    }
    char head[32];
    std::snprintf(head, sizeof head, "%.1f", double(total) / files);
    return std::string(head) + " (" + parts + ")";
}

// sshfs of source at point, through the relay delaying each direction by
// delayMs; the relay's process and counts file go into folder.
bool mountSshfs(Folder &folder, const std::string &source, const std::string &point, double delayMs)
{
    ::mkdir(source.c_str(), 0755);
    ::mkdir(point.c_str(), 0755);
    folder.counts = QByteArray::fromStdString(point + ".counts");
    const std::string relay = std::string(MIMOZA_BENCH_DIR) + "/sftp_relay.py";
    char delay[32];
    std::snprintf(delay, sizeof delay, "%g", delayMs);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 2);
        bench::execArgv({"python3", relay, "--delay-ms", delay, "--counts",
                         folder.counts.toStdString(), "--", "/usr/lib/openssh/sftp-server", "--",
                         "sshfs", "-f", "-o", "passive", "localhost:" + source, point});
    }
    if (pid < 0)
        return false;
    folder.relay = pid;
    for (int i = 0; i < 300 && !isMountPoint(point); ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            folder.relay = 0;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!isMountPoint(point))
        return false;
    g_mounts.push_back(point);
    return true;
}
} // namespace

int main()
{
    g_settings.NameText = QStringLiteral(u"旅行");
    g_settings.LetterCode = QStringLiteral("A");
    g_settings.DigitCode = QStringLiteral("1");

    char scratch[] = "/tmp/mimoza-rename-XXXXXX";
    if (!::mkdtemp(scratch)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = scratch;
    std::atexit(unmountAll);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::signal(signal, onSignal);

    std::vector<Folder> folders;
    const bool asRoot = ::geteuid() == 0;
    // While working on the network figures alone: BENCH_SSHFS_ONLY=1.
    const bool sshfsOnly = std::getenv("BENCH_SSHFS_ONLY") != nullptr;
    if (sshfsOnly) {
    } else if (asRoot) {
        const std::string tmpfs = root + "/tmpfs";
        ::mkdir(tmpfs.c_str(), 0755);
        if (::mount("tmpfs", tmpfs.c_str(), "tmpfs", 0, "size=64m,mode=0755") == 0) {
            g_mounts.push_back(tmpfs);
            folders.push_back(folderAt("tmpfs", tmpfs));
        } else {
            std::printf("note: cannot mount a tmpfs (%s): no tmpfs figure\n", std::strerror(errno));
        }

        const std::string image = root + "/ext4.img", ext4 = root + "/ext4";
        ::mkdir(ext4.c_str(), 0755);
        if (::truncate(image.c_str(), 0) != 0)
            ::close(::open(image.c_str(), O_CREAT | O_WRONLY, 0644));
        if (::truncate(image.c_str(), 64 << 20) == 0 &&
            runCommand({"mkfs.ext4", "-q", "-F", image}) &&
            runCommand({"mount", "-o", "loop", image, ext4}) && isMountPoint(ext4)) {
            g_mounts.push_back(ext4);
            folders.push_back(folderAt("ext4 (loop image)", ext4));
        } else {
            std::printf("note: cannot make or mount an ext4 image (mkfs.ext4, a loop "
                        "device): no ext4 figure\n");
        }

        // bindfs over a folder of the tmpfs, or of the scratch folder.
        const std::string source = (g_mounts.empty() ? root : g_mounts.front()) + "/fuse-source";
        const std::string fuse = root + "/fuse";
        ::mkdir(source.c_str(), 0755);
        ::mkdir(fuse.c_str(), 0755);
        if (runCommand({"bindfs", source, fuse}) && isMountPoint(fuse)) {
            g_mounts.push_back(fuse);
            folders.push_back(folderAt("FUSE (bindfs)", fuse, true));
        } else {
            std::printf("note: cannot mount bindfs (bindfs, /dev/fuse): no FUSE figure\n");
        }
    } else {
        std::printf("note: not root: no tmpfs, ext4 image or FUSE mount of its own; "
                    "the tmpfs figure is taken on /dev/shm if it is a tmpfs, the others skipped\n");
        struct statfs fs {};
        if (::statfs("/dev/shm", &fs) == 0 && fs.f_type == 0x01021994 /* TMPFS_MAGIC */) {
            char shm[] = "/dev/shm/mimoza-rename-XXXXXX";
            if (::mkdtemp(shm))
                folders.push_back(folderAt("tmpfs (/dev/shm)", shm));
        }
    }

    std::vector<bench::Subject> subjects;
    std::vector<bench::Comparison> comparisons;
    for (Folder &folder : folders) {
        if (!fill(folder))
            failed(folder, "making the files");
        // Where the file system refuses the no-replace flag, the batch falls
        // back to link-then-unlink by itself, as it does for a user.
        folder.linkWay = folder.fuse && noReplaceWorks(folder);
        if (folder.linkWay)
            std::printf("note: %s renames without replacing: its batch is given the "
                        "link-then-unlink way explicitly\n",
                        folder.name.c_str());
        const bool fuse = folder.fuse;
        const std::size_t floor = subjects.size();
        const Folder *f = &folder;
        const std::string bare = fuse ? "bare linkat+unlinkat" : "bare renameat2 at folder handle";
        if (fuse) {
            subjects.push_back(
                {bare + ", " + folder.name, [f] { return floorLinkUnlink(*f, false); }, {}});
            subjects.push_back(
                {bare + " + fsync, " + folder.name, [f] { return floorLinkUnlink(*f, true); }, {}});
        } else {
            subjects.push_back(
                {bare + ", " + folder.name, [f] { return floorRenameat2(*f, false); }, {}});
            subjects.push_back(
                {bare + " + fsync, " + folder.name, [f] { return floorRenameat2(*f, true); }, {}});
        }
        const std::size_t synced = floor + 1;
        const std::size_t figure = floor + 2;
        subjects.push_back(
            {"renameListedFiles, " + folder.name, [f] { return batch(*f, f->linkWay); }, {}});
        const std::string on = fuse ? "Rename 201 files on FUSE (bindfs, link-then-unlink)"
                                    : "Rename 201 files on " + folder.name;
        // The batch ends with the folder's sync: its floor does the same.
        comparisons.push_back({on + " vs " + bare + " + folder fsync", figure, synced, 1.1});
        comparisons.push_back(
            {on + ": the folder's fsync, " + bare + " + fsync vs " + bare + " (info)", synced,
             floor, 0});
        comparisons.push_back(
            {on + ", synced, vs " + bare + " without fsync (info)", figure, floor, 0});
        if (!fuse) {
            subjects.push_back({"bare renameat2 by full paths, " + folder.name,
                                [f] { return fullPathRenameat2(*f); },
                                {}});
            comparisons.push_back({"Rename 201 files on " + folder.name +
                                       ": bare renameat2 by full paths vs at folder handle (info)",
                                   subjects.size() - 1, floor, 0});
        }
        if (fuse && !folder.linkWay) {
            // For information: the batch given the link way from the start,
            // without first trying (and being refused) the no-replace flag.
            subjects.push_back({"renameListedFiles, link way only, " + folder.name,
                                [f] { return batch(*f, true); },
                                {}});
            comparisons.push_back({"Rename 201 files on FUSE (bindfs), the link way alone vs bare "
                                   "linkat+unlinkat + folder fsync (info)",
                                   subjects.size() - 1, synced, 0});
        }
        // For information: what the settling of hidden names adds to a run.
        const std::size_t read = subjects.size();
        subjects.push_back(
            {"bare opendir+readdir, " + folder.name, [f] { return floorReadFolder(*f); }, {}});
        subjects.push_back(
            {"settleAsideNames, " + folder.name, [f] { return settleAside(*f); }, {}});
        comparisons.push_back({"Settle hidden names before a run of 201 files on " + folder.name +
                                   " vs bare opendir+readdir (info)",
                               read + 1, read, 0});
    }
    if (!subjects.empty()) {
        std::printf("Renaming %d files; %zu file systems\n", FileCount, folders.size());
        std::fflush(stdout);
        bench::runRounds(subjects, 21, 5);
        bench::report(subjects, comparisons);
    }

    // sshfs through the delaying relay. A round takes seconds here, so these
    // have rounds of their own, fewer and without repeats.
    std::vector<Folder> remote;
    // The delays each way, in ms; BENCH_SSHFS_DELAYS=1 (say) for a short run.
    std::vector<double> delays{1.0, 10.0};
    if (const char *given = std::getenv("BENCH_SSHFS_DELAYS")) {
        delays.clear();
        for (const QByteArray &delay : QByteArray(given).split(','))
            if (delay.toDouble() > 0)
                delays.push_back(delay.toDouble());
    }
    remote.reserve(delays.size());
    for (const double delay : delays) {
        char name[64];
        std::snprintf(name, sizeof name, "sshfs, %g ms each way", delay);
        const std::string tag = root + "/sshfs-" + std::to_string(int(delay)) + "ms";
        Folder folder = folderAt(name, tag, true);
        if (mountSshfs(folder, tag + "-source", tag, delay))
            remote.push_back(std::move(folder));
        else
            std::printf("note: cannot mount sshfs through the relay (sshfs, python3, "
                        "/usr/lib/openssh/sftp-server, /dev/fuse): no %s figure\n",
                        name);
    }
    std::vector<bench::Subject> remoteSubjects;
    std::vector<bench::Comparison> remoteComparisons;
    for (Folder &folder : remote) {
        if (!fill(folder))
            failed(folder, "making the files");
        const Folder *f = &folder;
        const std::size_t floor = remoteSubjects.size();
        remoteSubjects.push_back({"bare linkat+unlinkat + fsync, " + folder.name,
                                  [f] { return floorLinkUnlink(*f, true); },
                                  {}});
        remoteSubjects.push_back(
            {"renameListedFiles, " + folder.name, [f] { return batch(*f, false); }, {}});
        remoteComparisons.push_back({"Rename 201 files on " + folder.name +
                                         " (aside, link, unlink) vs bare linkat+unlinkat",
                                     floor + 1, floor, 2.0});
    }
    if (!remoteSubjects.empty()) {
        std::printf("Renaming %d files on sshfs through a delaying relay\n", FileCount);
        std::fflush(stdout);
        bench::runRounds(remoteSubjects, bench::fromEnvironment("BENCH_SSHFS_ROUNDS", 5), 1);
        bench::report(remoteSubjects, remoteComparisons);
        // The requests each way sends for a file, as the relay saw them.
        for (const Folder &folder : remote) {
            const std::string program =
                requestsPerFile(folder, [&] { checkedBatch(folder, false); });
            renameBack(folder);
            const std::string bare = requestsPerFile(folder, [&] { linkUnlinkLoop(folder); });
            renameBack(folder);
            std::printf("REQUESTS\t%s, per file\tprogram %s\tbare linkat+unlinkat %s\n",
                        folder.name.c_str(), program.c_str(), bare.c_str());
            // Opening the folder: the one reading the window makes, in all.
            const std::string opening = requestsPerFile(
                folder,
                [&] {
                    const platform::FolderContents contents =
                        platform::listFolderContents(folder.path);
                    if (contents.error != 0) {
                        errno = contents.error;
                        failed(folder, "the listing");
                    }
                },
                1);
            std::printf("REQUESTS\t%s, opening the folder\tprogram %s\n", folder.name.c_str(),
                        opening.c_str());
        }
        std::fflush(stdout);
    }
    if (subjects.empty() && remoteSubjects.empty()) {
        std::printf("no file system to rename on\n");
        return 0;
    }
    folders.insert(folders.end(), std::make_move_iterator(remote.begin()),
                   std::make_move_iterator(remote.end()));

    for (Folder &folder : folders) {
        ::close(folder.fd);
        folder.handle.reset(); // an open folder would keep a FUSE drive from going
        for (const QByteArray &name : folder.names)
            ::unlinkat(AT_FDCWD, (folder.path + '/' + name).constData(), 0);
    }
    unmountAll();
    for (const Folder &folder : folders)
        if (folder.relay > 0) // ends with its sshfs, unmounted above
            ::waitpid(folder.relay, nullptr, 0);
    std::error_code error;
    std::filesystem::remove_all(root, error);
    for (const Folder &folder : folders)
        if (folder.name.starts_with("tmpfs (/dev/shm)"))
            ::rmdir(folder.path.constData());
    return 0;
}
