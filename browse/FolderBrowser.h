#pragma once

#include "platform/widgets/Desktop.h"
#include "platform/widgets/DriveList.h"
#include "platform/widgets/FileList.h"
#include "platform/widgets/FolderList.h"

#include <QByteArray>
#include <QLabel>
#include <QString>

namespace browse {

// Links the drive, folder and file lists and the path and count displays.
// Setting a drive or a folder raises its change before the setting returns,
// so FollowDrive runs FollowFolder nested, and the drive recovery may run
// FollowDrive once more, nested in turn.
class FolderBrowser {
public:
    struct Controls {
        platform::DriveList *Drive1;
        platform::FolderList *Dir1;
        platform::FileList *File1;
        QLabel *Label1; // file count
        QLabel *Label2; // folder path
    };

    FolderBrowser(const Controls &controls, platform::Desktop &desktop);

    // Window load: remembers the drive shown at start.
    void RecordStartDrive();
    // Drive change: opens the drive in the folder list; a drive that cannot
    // be opened is reported and the start drive is put back.
    void FollowDrive();
    // Folder change: lists the folder's files and fills the two displays.
    void FollowFolder();
    // The user asked the folder list for a folder that cannot be opened.
    void reportFolderError(const QByteArray &folder, int error);

    const QString &StartDrive() const { return m_startDrive; }
    // The folder whose files are listed; empty until the first folder change.
    const QByteArray &FolderPath() const { return m_folderPath; }
    qint16 FileCount() const { return m_fileCount; }

private:
    Controls m_ui;
    platform::Desktop &m_desktop;
    QString m_startDrive;
    QByteArray m_folderPath;
    qint16 m_fileCount = 0;
};

} // namespace browse
