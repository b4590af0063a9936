#pragma once

// The one window. Layers: platform/ gives the controls (drive, folder and file
// lists, the name box) and the desktop services (beep, message box, end);
// core/ holds the prefix settings and the batch rename; browse/ links the
// three lists to the path and count displays. Form1 owns all of their state,
// builds its controls from the table in FormLayout, and wires each control's
// event to one handler:
//   option clicked / key in Text1 -> RenameSettings -> Label5 (preview)
//   Drive1 changed -> FollowDrive -> Dir1 path set -> FollowFolder -> File1, Label1, Label2
//   Command1 -> RunBatchRename -> renames, beep, message (not when the name
//     changed during the click: an input method committing as the focus left Text1)
//   Command2, the menu -> InfoMessages
// Everything runs on the one GUI thread; a change raised by a setting runs
// its handler nested inside that setting. Only the looks at drives and folders
// run on threads of their own, the GUI thread waiting for each at most a
// couple of seconds (platform/files/TimedCall.h) and repainting the window
// meanwhile, so that order stays as is. The batch's renames run on a thread of
// their own too (platform/widgets/BusyRun.h). In both waits the window goes on
// painting but takes no input, so that no other handler runs before the
// waiting one has ended.

#include "browse/FolderBrowser.h"
#include "core/BatchRename.h"
#include "core/RenameSettings.h"
#include "platform/files/Drives.h"
#include "platform/widgets/Desktop.h"

#include <QMainWindow>

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;

namespace platform {
class Announcer;
class NameBox;
} // namespace platform

namespace ui {

// The title as the window manager shows it.
QString formTitle();

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    Form1(const platform::DriveSource &drives, platform::Desktop &desktop,
          QWidget *parent = nullptr);
    ~Form1() override;

    const core::RenameSettings &renameSettings() const { return m_settings; }
    const core::NameTable &nameTable() const { return m_nameTable; }
    const browse::FolderBrowser &browser() const { return *m_browser; }

    // Convert button: renames every listed file, then beeps and reports.
    void RunBatchRename();

protected:
    // Tab walks the controls in the window's own cycle, entering each option
    // group at its selected button.
    bool focusNextPrevChild(bool next) override;
    // The window is never maximized: a title bar that offers it all the same
    // (Qt's own on Wayland draws the button whatever the window allows) finds
    // the window going back to normal.
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void showStartingLists();
    void wireEvents();
    void showPreview();
    QList<QWidget *> tabCycle() const;

    platform::Desktop &m_desktop;
    const platform::DriveSource &m_drives;
    core::RenameSettings m_settings;
    core::NameTable m_nameTable;
    std::unique_ptr<browse::FolderBrowser> m_browser;

    QWidget *m_client = nullptr;
    platform::DriveList *m_drive1 = nullptr;
    platform::FolderList *m_dir1 = nullptr;
    platform::FileList *m_file1 = nullptr;
    platform::NameBox *m_text1 = nullptr;
    QPushButton *m_command1 = nullptr;
    QPushButton *m_command2 = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QGroupBox *m_frame2 = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_label5 = nullptr;
    platform::Announcer *m_announcer = nullptr;
};

} // namespace ui
