// Listing a folder of 32,767 files in the locale the process runs in (the
// bench target runs it in C.UTF-8 and in ja_JP.UTF-8): through the file list
// control and through the listing service, against two floors —
//  - a bare readdir loop, the physical floor of reading the folder;
//  - readdir plus the same collator order (locale-aware, case-insensitive,
//    ties by bytes), the floor of any listing in this order: it keeps the
//    names, decodes each one to make the collator's sort key from it, packs
//    the keys in one block, and sorts indices.
// And a folder of 100,000 files, more than the list shows, through the same
// two against `ls` in the C locale (sorted by bytes, to /dev/null) on it: the
// CPU time of the ls process, as the listing's is of this one.

#include "Rounds.h"

#include "platform/files/EntryOrder.h"
#include "platform/files/Listing.h"
#include "platform/widgets/FileList.h"

#include <QApplication>
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <numeric>
#include <spawn.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unicode/ucol.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FileCount = 32767;
constexpr int LargeCount = 100000;

QByteArray g_folder;
QByteArray g_largeFolder;

// The listing is all work of this process on names the page cache holds: its
// CPU time is its cost, which other load on a shared machine barely moves
// (wall time would add whatever else ran meanwhile). The whole process's, not
// this thread's: the file list reads on a thread of its own, so that a drive
// that does not answer cannot hold the window.
double cpuNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
QByteArray g_emptyFolder;

// Names a Japanese user's folder holds: Japanese, mixed-case Latin, digits, so
// that the collator does real work and case folding matters.
QByteArray nameFor(int i)
{
    static const char *const stems[] = {"写真",    "IMG_", "img_",   "メモ ",  "Report-",
                                        "report_", "日記", "データ", "Photo ", "é"};
    char text[64];
    std::snprintf(text, sizeof text, "%s%05d.%s", stems[i % 10], (i * 7919) % 100000,
                  (i % 3 == 0)   ? "JPG"
                  : (i % 3 == 1) ? "txt"
                                 : "dat");
    return QByteArray(text);
}

void makeFolder(const QByteArray &folder, int count = FileCount)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray path = folder + '/' + nameFor(i);
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0) {
            std::perror(path.constData());
            std::exit(1);
        }
        ::close(fd);
    }
}

[[noreturn]] void missed(const char *who, std::size_t count)
{
    std::fprintf(stderr, "bench_listing: %s found %zu files, not %d\n", who, count, FileCount);
    std::exit(1);
}

// The physical floor: read every entry once and keep count of the files.
double bareReaddir()
{
    const double start = cpuNow();
    DIR *dir = ::opendir(g_folder.constData());
    std::size_t files = 0;
    while (const dirent *entry = ::readdir(dir))
        files += entry->d_name[0] != '.' && entry->d_type == DT_REG;
    ::closedir(dir);
    const double seconds = cpuNow() - start;
    if (files != std::size_t(FileCount))
        missed("readdir", files);
    return seconds;
}

// The floor of this order: the names kept, keyed from their decoded texts,
// the keys packed in one block and compared byte by byte, indices sorted. In
// the C locale, whose collation compares the UTF-8 of the texts byte by byte,
// the key is the case-folded text's UTF-8; elsewhere it is ICU's sort key with
// the settings of Qt's case-insensitive collator (the least that order needs:
// Qt's own sort keys are the same bytes in two heap blocks each).
double readdirSorted()
{
    const double start = cpuNow();
    std::vector<QByteArray> names;
    DIR *dir = ::opendir(g_folder.constData());
    while (const dirent *entry = ::readdir(dir))
        if (entry->d_name[0] != '.' && entry->d_type == DT_REG)
            names.emplace_back(entry->d_name);
    ::closedir(dir);

    const QLocale locale = QLocale().collation();
    UCollator *collator = nullptr;
    if (locale.language() != QLocale::C) {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open(locale.bcp47Name().toLatin1().replace('-', '_').constData(), &status);
        ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "bench_listing: no ICU collator for %s\n",
                         qPrintable(locale.bcp47Name()));
            std::exit(1);
        }
    }
    QByteArray keys;
    std::vector<qsizetype> ends;
    ends.reserve(names.size());
    std::uint8_t buffer[1024]; // the names here need far less
    for (const QByteArray &name : names) {
        const QString text = QString::fromUtf8(name);
        if (collator) {
            const std::int32_t length =
                ucol_getSortKey(collator, reinterpret_cast<const UChar *>(text.constData()),
                                std::int32_t(text.size()), buffer, std::int32_t(sizeof buffer));
            keys.append(reinterpret_cast<const char *>(buffer), length - 1);
        } else {
            keys += text.toCaseFolded().toUtf8();
        }
        ends.push_back(keys.size());
    }
    const auto key = [&](std::size_t i) {
        const qsizetype begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(keys.constData() + begin, std::size_t(ends[i] - begin));
    };
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = key(a).compare(key(b));
        return c != 0 ? c < 0 : names[a] < names[b];
    });
    if (collator)
        ucol_close(collator);
    const double seconds = cpuNow() - start;
    if (order.size() != std::size_t(FileCount))
        missed("readdir + sort", order.size());
    return seconds;
}

double listFolder()
{
    const double start = cpuNow();
    const platform::FolderListing listing =
        platform::listFolder(g_folder, platform::EntryKind::Files);
    const double seconds = cpuNow() - start;
    if (listing.entries.size() != std::size_t(FileCount))
        missed("listFolder", listing.entries.size());
    return seconds;
}

// The control as the window holds it: shown, at about its size in the window.
platform::FileList *g_list = nullptr;

double fileListSetPath()
{
    g_list->setPath(g_emptyFolder); // as when the user comes from another folder
    QCoreApplication::processEvents();
    const double start = cpuNow();
    g_list->setPath(g_folder);
    const double seconds = cpuNow() - start;
    if (g_list->count() != FileCount)
        missed("FileList", std::size_t(g_list->count()));
    return seconds;
}

double listLarge()
{
    const double start = cpuNow();
    const platform::FolderListing listing =
        platform::listFolder(g_largeFolder, platform::EntryKind::Files);
    const double seconds = cpuNow() - start;
    if (listing.entries.size() != std::size_t(FileCount))
        missed("listFolder of the large folder", listing.entries.size());
    return seconds;
}

double fileListLarge()
{
    g_list->setPath(g_emptyFolder);
    QCoreApplication::processEvents();
    const double start = cpuNow();
    g_list->setPath(g_largeFolder);
    const double seconds = cpuNow() - start;
    if (g_list->count() != FileCount)
        missed("FileList on the large folder", std::size_t(g_list->count()));
    return seconds;
}

// `LC_ALL=C ls FOLDER > /dev/null`: its user and system time. Started by
// posix_spawn: a fork would mark every page of this process copy-on-write,
// and the listing timed next would pay a fault for each page it writes.
double lsLarge()
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char ls[] = "ls", c[] = "LC_ALL=C";
    char *argv[] = {ls, g_largeFolder.data(), nullptr};
    std::vector<char *> environment{c};
    for (char **variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "LC_ALL=", 7) != 0)
            environment.push_back(*variable);
    environment.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "ls", &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_listing: cannot start ls\n");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_listing: ls failed\n");
        std::exit(1);
    }
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

} // namespace

int main(int argc, char **argv)
{
    // Keep freed memory in the heap: otherwise whether a run finds its memory
    // there or faults it in afresh depends on what ran before it (the heap is
    // given back to the system when a large block at its top is freed), which
    // weighs on one subject and not on another.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *locale = std::setlocale(LC_COLLATE, nullptr);

    QTemporaryDir dir, empty, large;
    if (!dir.isValid() || !empty.isValid() || !large.isValid())
        return 1;
    g_folder = QFile::encodeName(dir.path());
    g_emptyFolder = QFile::encodeName(empty.path());
    g_largeFolder = QFile::encodeName(large.path());
    makeFolder(g_folder);
    makeFolder(g_largeFolder, LargeCount);

    platform::FileList list;
    list.resize(193, 241);
    list.show();
    QCoreApplication::processEvents();
    g_list = &list;

    const QString language = QLocale().name();
    const std::string in = " (" + std::string(locale ? locale : "?") + ")";
    std::printf("Listing %d files in %s (CPU time of the process); process locale %s, "
                "Qt locale %s\n",
                FileCount, g_folder.constData(), locale ? locale : "?", qPrintable(language));
    std::fflush(stdout);

    std::vector<bench::Subject> subjects{
        {"bare readdir" + in, bareReaddir, {}},
        {"readdir + collator sort" + in, readdirSorted, {}},
        {"listFolder" + in, listFolder, {}},
        {"FileList::setPath" + in, fileListSetPath, {}},
        {"listFolder, 100,000 files" + in, listLarge, {}},
        {"FileList::setPath, 100,000 files" + in, fileListLarge, {}},
        {"LC_ALL=C ls, 100,000 files", lsLarge, {}},
    };
    bench::runRounds(subjects, 15, 3);
    bench::report(
        subjects,
        {{"List 32,767 files" + in + ": file list control vs readdir + same sort", 3, 1, 1.2},
         {"List 32,767 files" + in + ": listFolder vs readdir + same sort", 2, 1, 1.2},
         {"List 32,767 files" + in + ": file list control vs bare readdir", 3, 0, 0},
         {"List 32,767 files" + in + ": listFolder vs bare readdir", 2, 0, 0},
         {"List 100,000 files" + in + ": file list control vs LC_ALL=C ls", 5, 6, 0.6},
         {"List 100,000 files" + in + ": listFolder vs LC_ALL=C ls", 4, 6, 0.6}});
    return 0;
}
