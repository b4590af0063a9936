// One run of the batch rename as a click of 「変　　換」 makes it, on a folder
// given by path: the folder listed as the file list lists it, then every
// listed file renamed with the prefix given. For the tests that kill the run
// at each of its steps (kill_steps.py). Prints the outcome and every hidden
// name the run kept, one per line:
//   outcome <kind> <renamed>
//   kept <hidden name> <visible name or -> <errno>
#include "core/BatchRename.h"
#include "platform/files/Listing.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: rename_once FOLDER PREFIX\n");
        return 2;
    }
    const QByteArray folder(argv[1]);
    platform::FolderListing listing = platform::listFolder(folder, platform::EntryKind::Files);
    if (listing.error != 0) {
        std::printf("unread %d\n", listing.error);
        return 1;
    }
    core::NameTable table;
    const core::RenameSettings settings{QString::fromUtf8(argv[2]), {}, {}};
    const core::BatchOutcome outcome = core::renameListedFiles(
        int(listing.entries.size()), [&](int i) { return listing.entries[std::size_t(i)].name; },
        listing.folder, folder, settings, table);
    std::printf("outcome %d %d\n", int(outcome.kind), outcome.renamed);
    for (const platform::KeptAsideName &kept : outcome.keptAside)
        std::printf("kept %s %s %d\n", kept.name.constData(),
                    kept.visible.isEmpty() ? "-" : kept.visible.constData(), kept.error);
    for (const platform::KeptAsideName &back : outcome.givenBack)
        std::printf("back %s %s\n", back.name.constData(), back.visible.constData());
    return 0;
}
