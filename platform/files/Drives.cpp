#include "platform/files/Drives.h"

#include <QFile>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <string_view>

namespace platform {

namespace {

// File system types that hold no user files: kernel interfaces and memory
// file systems that vanish at shutdown.
bool isPseudoFileSystem(const QByteArray &type)
{
    static constexpr std::array<std::string_view, 24> pseudo = {
        "autofs",     "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
        "debugfs",    "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
        "mqueue",     "nsfs",        "proc",     "pstore",   "ramfs",   "rpc_pipefs",
        "securityfs", "selinuxfs",   "squashfs", "sysfs",    "tmpfs",   "tracefs"};
    const std::string_view name(type.constData(), type.size());
    return std::find(pseudo.begin(), pseudo.end(), name) != pseudo.end();
}

bool isAncestorOrSelf(const QByteArray &folder, const QByteArray &path)
{
    if (folder == "/")
        return path.startsWith('/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

} // namespace

QList<Drive> SystemDrives::drives() const
{
    QList<Drive> result;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : volumes) {
        if (isPseudoFileSystem(volume.fileSystemType()))
            continue;
        const QString path = volume.rootPath();
        if (std::any_of(result.cbegin(), result.cend(),
                        [&](const Drive &d) { return d.path == path; }))
            continue; // a folder mounted over twice is one drive
        result.append({path, volume.name()});
    }
    if (std::none_of(result.cbegin(), result.cend(),
                     [](const Drive &d) { return d.path == QLatin1String("/"); }))
        result.append({QStringLiteral("/"), QString()});
    std::sort(result.begin(), result.end(),
              [](const Drive &a, const Drive &b) { return a.path < b.path; });
    return result;
}

QString driveHolding(const QList<Drive> &drives, const QByteArray &path)
{
    QString best = QStringLiteral("/");
    qsizetype bestLength = 0;
    for (const Drive &drive : drives) {
        const QByteArray mount = QFile::encodeName(drive.path);
        if (mount.size() > bestLength && isAncestorOrSelf(mount, path)) {
            best = drive.path;
            bestLength = mount.size();
        }
    }
    return best;
}

} // namespace platform
