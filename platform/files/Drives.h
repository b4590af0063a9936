#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <memory>

namespace platform {

// A mounted file system that a user would call a drive. Its text (what the
// drive list hands out and takes back) is the mount point's path.
struct Drive {
    QString path;
    QString volumeName;
};

// Where the drive list takes its drives from; tests supply their own set.
class DriveSource {
public:
    virtual ~DriveSource() = default;
    virtual QList<Drive> drives() const = 0;
};

// The volume names of block devices as udev (its by-label links) and
// libblkid's cache already know them. Nothing is read from a device or from a
// mounted file system, so a drive that does not answer cannot hold this up.
class VolumeLabels {
public:
    // blkidCache empty: libblkid's own cache file.
    explicit VolumeLabels(const QByteArray &byLabelFolder = "/dev/disk/by-label",
                          const QByteArray &blkidCache = {});
    ~VolumeLabels();
    VolumeLabels(const VolumeLabels &) = delete;
    VolumeLabels &operator=(const VolumeLabels &) = delete;

    // The label of the device a mount table names as a file system's source;
    // empty for a source that is no device or has no label.
    QString of(const QByteArray &source) const;

private:
    struct BlkidCache;
    std::map<QByteArray, QString> m_byDevice; // device path -> label
    std::unique_ptr<BlkidCache> m_blkid;
};

// The drives of a mount table (the kernel's mountinfo format, or fstab's),
// read with libmount: no pseudo file system (proc, sysfs, cgroup, tmpfs,
// squashfs...), a folder mounted over twice once, "/" always, sorted by path.
// An unreadable table gives "/" alone.
QList<Drive> drivesFromMountTable(const QByteArray &mountTable, const VolumeLabels &labels);

// The mounted file systems of this machine, as drivesFromMountTable gives
// them for the kernel's table of this process.
class SystemDrives final : public DriveSource {
public:
    QList<Drive> drives() const override;
};

// The drive whose mount point holds path: the longest mount point that is an
// ancestor of it (or the path itself), else "/".
QString driveHolding(const QList<Drive> &drives, const QByteArray &path);

} // namespace platform
