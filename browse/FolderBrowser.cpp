#include "browse/FolderBrowser.h"

#include "platform/files/ErrorText.h"
#include "platform/files/Message.h"
#include "platform/files/NativeName.h"

#include <optional>
#include <utility>

namespace browse {

FolderBrowser::FolderBrowser(const Controls &controls, platform::Desktop &desktop)
    : m_ui(controls), m_desktop(desktop)
{
}

void FolderBrowser::RecordStartDrive()
{
    m_startDrive = m_ui.Drive1->drive();
}

void FolderBrowser::FollowDrive()
{
    if (m_ui.Dir1->setPath(m_ui.Drive1->drive()) == 0)
        return;
    // The drive cannot be opened: whatever the cause, the same answer.
    m_desktop.beep();
    m_desktop.messageBox({QStringLiteral(u"ディスクの準備みたいのが出来てまシェーン。"),
                          platform::MessageIcon::Stop, QStringLiteral(u"ドライブエラー")});
    // May run FollowDrive once more, nested; that run ends with StartDrive
    // already selected, so the nesting stops there.
    m_ui.Drive1->setDrive(m_startDrive);
}

void FolderBrowser::FollowFolder()
{
    // The folder list has read the files with the folder when it moved
    // itself; otherwise the file list reads them.
    const QByteArray folder = m_ui.Dir1->path();
    std::optional<platform::FolderListing> files = m_ui.Dir1->takeFiles();
    const int error =
        files ? m_ui.File1->setListing(folder, std::move(*files)) : m_ui.File1->setPath(folder);
    m_folderPath = m_ui.File1->path();
    m_ui.Label2->setText(platform::visibleText(platform::displayName(m_folderPath)));
    m_fileCount = m_ui.File1->count();
    m_ui.Label1->setText(QString::number(m_fileCount));
    if (error != 0)
        reportFolderError(m_folderPath, error);
}

void FolderBrowser::reportFolderError(const QByteArray &folder, int error)
{
    m_desktop.beep();
    m_desktop.messageBox({QStringLiteral(u"フォルダー「%1」を開けませんでした。\n理由: %2")
                              .arg(platform::quoted(folder), platform::errorText(error)),
                          platform::MessageIcon::Stop, QStringLiteral(u"フォルダーエラー")});
}

} // namespace browse
