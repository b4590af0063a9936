#pragma once

#include "platform/files/Drives.h"

#include <QComboBox>

namespace platform {

// A drop-down list of the drives. Its drive text is a mount point path.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(const DriveSource &source, QWidget *parent = nullptr);

    // Fills the list and selects the drive holding folder, raising nothing.
    void showInitial(const QByteArray &folder);

    QString drive() const { return m_drive; }
    // Selects drive; when it differs from the selected one, driveChanged is
    // raised before this returns. A drive that is not in the list is added.
    void setDrive(const QString &drive);

    // Re-reads the drives each time the list is opened.
    void showPopup() override;

Q_SIGNALS:
    void driveChanged();

private:
    QList<Drive> reload(); // refills the list; gives the drives it shows
    int indexOf(const QString &drive);
    void selectionChanged(int index);

    const DriveSource &m_source;
    QString m_drive;
};

} // namespace platform
