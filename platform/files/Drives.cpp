#include "platform/files/Drives.h"

#include <QDir>
#include <QFile>

#include <blkid.h>
#include <libmount.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <string_view>
#include <unistd.h>

namespace platform {

namespace {

// File system types that hold no user files: kernel interfaces and memory
// file systems that vanish at shutdown. Besides these, what libmount counts
// as pseudo (other kernel interfaces, desktop plumbing such as gvfs's FUSE
// mount), except the kinds in which users keep their files.
bool isPseudoFileSystem(libmnt_fs *fs)
{
    static constexpr std::array<std::string_view, 25> pseudo = {
        "autofs",   "binfmt_misc", "bpf",      "cgroup",  "cgroup2",    "configfs",   "debugfs",
        "devpts",   "devtmpfs",    "efivarfs", "fusectl", "hugetlbfs",  "mqueue",     "nsfs",
        "proc",     "pstore",      "ramfs",    "rootfs",  "rpc_pipefs", "securityfs", "selinuxfs",
        "squashfs", "sysfs",       "tmpfs",    "tracefs"};
    // Plain "fuse" is what many FUSE file systems call themselves (bindfs
    // among them); libmount counts it as pseudo for want of a better name.
    static constexpr std::array<std::string_view, 8> userFiles = {
        "fuse",   "fuse.archivemount", "fuse.avfsd", "fuse.encfs", "fuse.rofiles-fuse", "overlay",
        "vboxsf", "virtiofs"};
    const char *type = mnt_fs_get_fstype(fs);
    if (!type)
        return true;
    const std::string_view name(type);
    if (std::find(pseudo.begin(), pseudo.end(), name) != pseudo.end())
        return true;
    return mnt_fs_is_pseudofs(fs) &&
           std::find(userFiles.begin(), userFiles.end(), name) == userFiles.end();
}

bool isAncestorOrSelf(const QByteArray &folder, const QByteArray &path)
{
    if (folder == "/")
        return path.startsWith('/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

// The kernel's and the system's own trees: whatever is mounted there is
// plumbing, never a drive, whatever its type.
bool isInSystemTree(const QByteArray &mountPoint)
{
    for (const char *tree : {"/dev", "/proc", "/sys", "/var/run", "/var/lock"})
        if (isAncestorOrSelf(tree, mountPoint))
            return true;
    return false;
}

// udev writes unsafe bytes of a label into a link's name as \xHH.
QByteArray decodeUdevName(const QByteArray &name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        bool ok = false;
        if (name.at(i) == '\\' && i + 3 < name.size() && name.at(i + 1) == 'x') {
            const int byte = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 3;
                continue;
            }
        }
        out.append(name.at(i));
    }
    return out;
}

// A device node's own path, through the links of /dev/mapper and the like.
// Only paths under /dev are resolved: that tree is the kernel's and always
// answers, while any other source may lie on a drive that does not.
QByteArray devicePath(const QByteArray &source)
{
    if (!source.startsWith("/dev/"))
        return source;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(source.constData(), nullptr),
                                                     &std::free);
    return real ? QByteArray(real.get()) : source;
}

} // namespace

struct VolumeLabels::BlkidCache {
    blkid_cache cache = nullptr;
    ~BlkidCache()
    {
        if (cache)
            blkid_put_cache(cache);
    }
};

VolumeLabels::VolumeLabels(const QByteArray &byLabelFolder, const QByteArray &blkidCache)
    : m_blkid(std::make_unique<BlkidCache>())
{
    if (DIR *dir = ::opendir(byLabelFolder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(::dirfd(dir), entry->d_name, target.data(),
                                           std::size_t(target.size()));
            if (n <= 0)
                continue;
            target.truncate(n);
            if (!target.startsWith('/'))
                target = byLabelFolder + '/' + target;
            const QByteArray device = QFile::encodeName(QDir::cleanPath(QFile::decodeName(target)));
            m_byDevice.emplace(device, QString::fromUtf8(decodeUdevName(name)));
        }
        ::closedir(dir);
    }
    // The cache file only: a lookup never probes a device.
    if (blkid_get_cache(&m_blkid->cache, blkidCache.isEmpty() ? nullptr : blkidCache.constData()) !=
        0)
        m_blkid->cache = nullptr;
}

VolumeLabels::~VolumeLabels() = default;

QString VolumeLabels::of(const QByteArray &source) const
{
    if (!source.startsWith('/'))
        return {}; // a network share or a kernel file system: no device
    const QByteArray device = devicePath(source);
    for (const QByteArray &name : {device, source}) {
        if (const auto found = m_byDevice.find(name); found != m_byDevice.end())
            return found->second;
    }
    if (!m_blkid->cache)
        return {};
    for (const QByteArray &name : {device, source}) {
        blkid_dev dev = blkid_get_dev(m_blkid->cache, name.constData(), BLKID_DEV_FIND);
        if (!dev)
            continue;
        QString label;
        blkid_tag_iterate tags = blkid_tag_iterate_begin(dev);
        const char *type = nullptr;
        const char *value = nullptr;
        while (tags && blkid_tag_next(tags, &type, &value) == 0)
            if (std::string_view(type) == "LABEL")
                label = QString::fromUtf8(value);
        blkid_tag_iterate_end(tags);
        return label;
    }
    return {};
}

QList<Drive> drivesFromMountTable(const QByteArray &mountTable, const VolumeLabels &labels)
{
    QList<Drive> result;
    std::unique_ptr<libmnt_table, decltype(&mnt_unref_table)> table(
        mnt_new_table_from_file(mountTable.constData()), &mnt_unref_table);
    std::unique_ptr<libmnt_iter, decltype(&mnt_free_iter)> next(mnt_new_iter(MNT_ITER_FORWARD),
                                                                &mnt_free_iter);
    libmnt_fs *fs = nullptr;
    while (table && next && mnt_table_next_fs(table.get(), next.get(), &fs) == 0) {
        const char *target = mnt_fs_get_target(fs);
        if (!target || isPseudoFileSystem(fs) || isInSystemTree(target))
            continue;
        const QString path = QFile::decodeName(target);
        const char *source = mnt_fs_get_source(fs);
        Drive drive{path, labels.of(source ? QByteArray(source) : QByteArray())};
        const auto same = std::find_if(result.begin(), result.end(),
                                       [&](const Drive &d) { return d.path == path; });
        // A folder mounted over twice is one drive, named after the file
        // system on top (the later line), which is the one seen there.
        if (same != result.end())
            *same = drive;
        else
            result.append(drive);
    }
    if (std::none_of(result.cbegin(), result.cend(),
                     [](const Drive &d) { return d.path == QLatin1String("/"); }))
        result.append({QStringLiteral("/"), QString()});
    std::sort(result.begin(), result.end(),
              [](const Drive &a, const Drive &b) { return a.path < b.path; });
    return result;
}

QList<Drive> SystemDrives::drives() const
{
    // The kernel's table and udev's links are read from memory; no mounted
    // file system is asked anything, so a drive that hangs cannot hold this.
    return drivesFromMountTable("/proc/self/mountinfo", VolumeLabels());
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
