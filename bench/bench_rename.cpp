// One batch of 201 renames through the batch service, against the limit: a
// bare loop of renameat2(RENAME_NOREPLACE) calls on the same paths, prepared
// beforehand. The files are given back their old names outside the timed
// region.

#include "LimitReport.h"

#include "core/BatchRename.h"
#include "core/RenameSettings.h"
#include "platform/files/FileSystem.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FileCount = core::NameTableSize;

QByteArray g_folder;
std::vector<QByteArray> g_names;
core::RenameSettings g_settings;

QByteArray prefixBytes()
{
    return g_settings.prefix().toUtf8();
}

void makeFiles()
{
    for (int i = 0; i < FileCount; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "写真_%03d.jpg", i);
        g_names.emplace_back(text);
        const QByteArray path = g_folder + '/' + g_names.back();
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0) {
            std::perror(path.constData());
            std::exit(1);
        }
        ::close(fd);
    }
}

// Gives every file back its old name; not timed.
bool renameBack(benchmark::State &state)
{
    state.PauseTiming();
    const QByteArray prefix = prefixBytes();
    bool ok = true;
    for (const QByteArray &name : g_names) {
        const QByteArray renamed = g_folder + '/' + prefix + name;
        const QByteArray original = g_folder + '/' + name;
        ok = ok && ::renameat2(AT_FDCWD, renamed.constData(), AT_FDCWD, original.constData(),
                               RENAME_NOREPLACE) == 0;
    }
    state.ResumeTiming();
    return ok;
}

void BM_BareRenameat2(benchmark::State &state)
{
    const QByteArray prefix = prefixBytes();
    std::vector<std::pair<QByteArray, QByteArray>> paths;
    for (const QByteArray &name : g_names)
        paths.emplace_back(g_folder + '/' + name, g_folder + '/' + prefix + name);
    for (auto _ : state) {
        for (const auto &[from, to] : paths) {
            if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                            RENAME_NOREPLACE) != 0)
                state.SkipWithError("renameat2 failed");
        }
        if (!renameBack(state))
            state.SkipWithError("rename back failed");
    }
}
BENCHMARK(BM_BareRenameat2)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RenameListedFiles(benchmark::State &state)
{
    core::NameTable table;
    const platform::FolderHandle folder(g_folder);
    for (auto _ : state) {
        const core::BatchOutcome outcome = core::renameListedFiles(
            FileCount, [](int i) { return g_names[std::size_t(i)]; }, folder, g_folder, g_settings,
            table);
        if (outcome.kind != core::BatchOutcome::Finished || outcome.renamed != FileCount)
            state.SkipWithError("batch did not finish");
        if (!renameBack(state))
            state.SkipWithError("rename back failed");
    }
}
BENCHMARK(BM_RenameListedFiles)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    g_folder = QFile::encodeName(dir.path());
    g_settings.NameText = QStringLiteral(u"旅行");
    g_settings.LetterCode = QStringLiteral("A");
    g_settings.DigitCode = QStringLiteral("1");
    makeFiles();
    std::printf("Folder of %d files: %s\n", FileCount, g_folder.constData());

    return bench::runAndCompare(argc, argv,
                                {{"BM_RenameListedFiles", "BM_BareRenameat2", 1.2,
                                  "Rename 201 files: renameListedFiles vs renameat2 loop"}});
}
