// Listing a folder of 32,767 files: through the file list widget, through the
// listing service alone, and the limit — a bare readdir loop followed by the
// same locale-aware, case-insensitive sort-key sort.

#include "LimitReport.h"

#include "platform/files/FileSystem.h"
#include "platform/widgets/FileList.h"

#include <QApplication>
#include <QByteArray>
#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int FileCount = 32767;

QByteArray g_folder;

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

void makeFolder(const QByteArray &folder)
{
    for (int i = 0; i < FileCount; ++i) {
        const QByteArray path = folder + '/' + nameFor(i);
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0) {
            std::perror(path.constData());
            std::exit(1);
        }
        ::close(fd);
    }
}

struct Entry {
    QByteArray name;
    QString display;
};

// The limit: what any lister of this folder must do — read the entries, keep
// the regular files, decode their names and sort them with collator keys.
std::vector<Entry> bareListing(const QByteArray &folder)
{
    std::vector<Entry> entries;
    DIR *dir = ::opendir(folder.constData());
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' || entry->d_type != DT_REG)
            continue;
        QByteArray name(entry->d_name);
        QString display = QString::fromUtf8(name);
        entries.push_back({std::move(name), std::move(display)});
    }
    ::closedir(dir);

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(collator.sortKey(entries[i].display), i);
    std::sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : entries[a.second].name < entries[b.second].name;
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(entries[key.second]));
    return sorted;
}

void BM_BareReaddirSort(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<Entry> entries = bareListing(g_folder);
        benchmark::DoNotOptimize(entries.data());
        if (entries.size() != std::size_t(FileCount))
            state.SkipWithError("bare listing missed files");
    }
}
BENCHMARK(BM_BareReaddirSort)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ListFolder(benchmark::State &state)
{
    for (auto _ : state) {
        platform::FolderListing listing =
            platform::listFolder(g_folder, platform::EntryKind::Files);
        benchmark::DoNotOptimize(listing.entries.data());
        if (listing.entries.size() != std::size_t(FileCount))
            state.SkipWithError("listFolder missed files");
    }
}
BENCHMARK(BM_ListFolder)->UseRealTime()->Unit(benchmark::kMillisecond);

// The widget as the window holds it: shown, at about its size in the window.
platform::FileList *g_list = nullptr;

void BM_FileListSetPath(benchmark::State &state)
{
    for (auto _ : state) {
        g_list->setPath(g_folder);
        if (g_list->count() != FileCount)
            state.SkipWithError("FileList missed files");
    }
}
BENCHMARK(BM_FileListSetPath)->UseRealTime()->Unit(benchmark::kMillisecond);

// setPath and the view's first layout and paint of the new rows, for
// information: what the user waits for before the list shows.
void BM_FileListSetPathAndPaint(benchmark::State &state)
{
    for (auto _ : state) {
        g_list->setPath(g_folder);
        g_list->repaint();
        QCoreApplication::processEvents();
        g_list->viewport()->repaint();
    }
}
BENCHMARK(BM_FileListSetPathAndPaint)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The collator follows the default locale: make it the users' one.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    g_folder = QFile::encodeName(dir.path());
    makeFolder(g_folder);
    std::printf("Folder of %d files: %s\n", FileCount, g_folder.constData());

    platform::FileList list;
    list.resize(193, 241);
    list.show();
    QCoreApplication::processEvents();
    g_list = &list;

    return bench::runAndCompare(argc, argv,
                                {{"BM_FileListSetPath", "BM_BareReaddirSort", 1.5,
                                  "List 32,767 files: FileList::setPath vs readdir+sort"},
                                 {"BM_ListFolder", "BM_BareReaddirSort", 1.5,
                                  "List 32,767 files: listFolder vs readdir+sort"},
                                 {"BM_FileListSetPathAndPaint", "BM_BareReaddirSort", 0,
                                  "List 32,767 files: setPath+paint vs readdir+sort (info)"}});
}
