#include "platform/files/AsideNames.h"

#include "platform/files/RenameSteps.h"
#include "platform/files/SystemCalls.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

struct FolderNames {
    std::vector<QByteArray> aside;
    std::vector<QByteArray> visible;
    int error = 0;
};

// The folder's hidden names of the program's own, read anew, and (only when
// asked: most folders hold none of those, and a name kept costs memory) its
// visible names. A descriptor of its own: one duplicated from the handle
// would share its reading position.
FolderNames readNames(const FolderHandle &folder, bool visibleToo)
{
    FolderNames names;
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::unique_ptr<DIR, DirCloser> dir(fd < 0 ? nullptr : ::fdopendir(fd));
    if (!dir) {
        names.error = errno;
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    errno = 0;
    while (const dirent *entry = systemCalls().readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        if (isAsideName(name))
            names.aside.emplace_back(name.toByteArray());
        else if (visibleToo && !name.startsWith('.'))
            names.visible.emplace_back(name.toByteArray());
        errno = 0;
    }
    names.error = errno;
    return names;
}

// Whether the visible name other is provably the file under aside (seen:
// what a fresh look saw there; look: the same of other).
bool provenSameFile(const FolderHandle &folder, const QByteArray &aside, const FileLook &seen,
                    const QByteArray &other, const FileLook &look, bool &byNumber)
{
    byNumber = seen.sameNumber(look);
    if (byNumber)
        return seen.links >= 2;
    // Numbers given by name (sshfs): the mark alone can tell. A visible file
    // that already shows the coming mark would prove nothing.
    if (!folder.onFuse() || !seen.looksLike(look) ||
        look.accessedSeconds == seen.accessedSeconds + 1)
        return false;
    return sameFileByMark(folder, aside, other, seen).value_or(false);
}

// What becomes of one hidden name: removed when proven a second name, else kept.
void settleOne(const FolderHandle &folder, const QByteArray &aside,
               const std::vector<QByteArray> &visible, AsideSettlement &settlement)
{
    FileLook seen;
    if (const int error = lookAfresh(folder, aside, seen)) {
        if (error != ENOENT) // gone meanwhile: nothing to tell
            settlement.kept.push_back({aside, {}, error});
        return;
    }
    KeptAsideName kept{aside, {}, 0};
    if (S_ISREG(seen.mode)) {
        for (const QByteArray &name : visible) {
            // What the kernel has kept rules out most names at no cost; only
            // the likely ones are asked afresh.
            struct stat st {};
            if (::fstatat(folder.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
            const FileLook cached = fileLook(st);
            if (!cached.sameNumber(seen) && !cached.looksLike(seen))
                continue;
            FileLook look;
            if (lookAfresh(folder, name, look) != 0 || !S_ISREG(look.mode) ||
                (!look.sameNumber(seen) && !look.looksLike(seen)))
                continue;
            if (kept.visible.isEmpty())
                kept.visible = name;
            bool byNumber = false;
            if (!provenSameFile(folder, aside, seen, name, look, byNumber))
                continue;
            const GuardedRemoval removal = removeSecondName(folder, aside, seen, byNumber, name);
            if (removal.removed) {
                ++settlement.removed;
                return;
            }
            kept = {removal.keptAs, name, removal.error};
            break;
        }
    }
    settlement.kept.push_back(kept);
}

} // namespace

bool isAsideName(QByteArrayView name)
{
    // .mimoza-aside-<process>-<n>, both numbers in decimal digits.
    constexpr QByteArrayView stem(".mimoza-aside-");
    if (!name.startsWith(stem))
        return false;
    const QByteArrayView rest = name.sliced(stem.size());
    const qsizetype dash = rest.indexOf('-');
    if (dash <= 0 || dash == rest.size() - 1)
        return false;
    for (qsizetype i = 0; i < rest.size(); ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9'))
            return false;
    return true;
}

AsideSettlement settleAsideNames(const FolderHandle &folder)
{
    AsideSettlement settlement;
    if (!folder.isOpen())
        return settlement;
    FolderNames names = readNames(folder, false);
    if (!names.aside.empty() && names.error == 0)
        names = readNames(folder, true);
    settlement.error = names.error;
    for (const QByteArray &aside : names.aside)
        settleOne(folder, aside, names.visible, settlement);
    return settlement;
}

} // namespace platform
