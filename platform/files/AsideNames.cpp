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
    bool removalTried = false;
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
            removalTried = true;
            const GuardedRemoval removal = removeSecondName(folder, aside, seen, byNumber, name);
            if (removal.removed) {
                ++settlement.removed;
                return;
            }
            kept = {removal.keptAs, name, removal.error};
            break;
        }
    }
    // Moved aside before its new name was made, and cut short there: the
    // file may have no other name. It gets back the one it had, if free.
    const QByteArray origin = asideOrigin(aside);
    if (!removalTried && !origin.isEmpty() && S_ISREG(seen.mode)) {
        const int error = giveNameBack(folder, aside, origin);
        if (error == 0) {
            settlement.givenBack.push_back({aside, origin, 0});
            return;
        }
        if (error != EEXIST)
            kept.error = error;
    }
    settlement.kept.push_back(kept);
}

// .mimoza-aside-<process>-<n>, both numbers in decimal digits, then either
// the end or -<the name the file had>: where that name starts (0: nowhere),
// or -1 for another form.
qsizetype originAt(QByteArrayView name)
{
    constexpr QByteArrayView stem(".mimoza-aside-");
    if (!name.startsWith(stem))
        return -1;
    qsizetype at = stem.size();
    for (int number = 0; number < 2; ++number) {
        const qsizetype start = at;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9')
            ++at;
        if (at == start)
            return -1;
        if (number == 0) {
            if (at == name.size() || name[at] != '-')
                return -1;
            ++at;
        }
    }
    if (at == name.size())
        return 0;
    return name[at] == '-' && at + 1 < name.size() ? at + 1 : -1;
}

} // namespace

bool isAsideName(QByteArrayView name)
{
    return originAt(name) >= 0;
}

QByteArray asideOrigin(QByteArrayView aside)
{
    const qsizetype at = originAt(aside);
    return at > 0 ? aside.sliced(at).toByteArray() : QByteArray();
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
