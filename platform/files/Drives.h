#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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

// The mounted file systems of this machine, without proc, sysfs, cgroup,
// tmpfs and the other pseudo file systems, sorted by path.
class SystemDrives final : public DriveSource {
public:
    QList<Drive> drives() const override;
};

// The drive whose mount point holds path: the longest mount point that is an
// ancestor of it (or the path itself), else "/".
QString driveHolding(const QList<Drive> &drives, const QByteArray &path);

} // namespace platform
