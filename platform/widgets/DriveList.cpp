#include "platform/widgets/DriveList.h"

#include <QSignalBlocker>

namespace platform {

DriveList::DriveList(const DriveSource &source, QWidget *parent)
    : QComboBox(parent), m_source(source)
{
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::selectionChanged);
}

void DriveList::showInitial(const QByteArray &folder)
{
    const QSignalBlocker blocker(this);
    m_drive = driveHolding(reload(), folder);
    setCurrentIndex(indexOf(m_drive));
}

void DriveList::setDrive(const QString &drive)
{
    if (drive == m_drive)
        return;
    setCurrentIndex(indexOf(drive)); // raises driveChanged through selectionChanged
}

void DriveList::showPopup()
{
    {
        const QSignalBlocker blocker(this);
        reload();
        setCurrentIndex(indexOf(m_drive));
    }
    QComboBox::showPopup();
}

QList<Drive> DriveList::reload()
{
    clear();
    const QList<Drive> drives = m_source.drives();
    for (const Drive &drive : drives) {
        const QString shown = drive.volumeName.isEmpty()
                                  ? drive.path
                                  : QStringLiteral(u"%1  [%2]").arg(drive.path, drive.volumeName);
        addItem(shown, drive.path);
    }
    return drives;
}

int DriveList::indexOf(const QString &drive)
{
    int index = findData(drive);
    if (index < 0) {
        // Keep a drive that went away selectable, so that the selection never
        // changes behind the user's back.
        const QSignalBlocker blocker(this);
        addItem(drive, drive);
        index = count() - 1;
    }
    return index;
}

void DriveList::selectionChanged(int index)
{
    const QString drive = itemData(index).toString();
    if (index < 0 || drive == m_drive)
        return;
    m_drive = drive;
    Q_EMIT driveChanged();
}

} // namespace platform
