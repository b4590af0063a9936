#pragma once

#include "platform/files/Listing.h"

#include <QByteArray>
#include <QTreeWidget>

#include <map>
#include <optional>
#include <vector>

namespace platform {

// A classic folder tree: the current folder's ancestors from "/" down, opened,
// then its sub-folders. Double-click or Enter on an entry opens it; there
// are no expander arrows.
class FolderList : public QTreeWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    // Shows folder, which lies on drive, with its sub-folders (listed by the
    // caller), raising nothing.
    void showInitial(const QByteArray &folder, const QString &drive,
                     const std::vector<FolderEntry> &subfolders);

    QByteArray path() const { return m_path; }

    // Opens the folder last shown on this drive during this run, else the
    // drive's mount point. Returns 0, or the errno when the drive cannot be
    // opened (ETIMEDOUT when it does not answer in time; then nothing changes). A changed path
    // raises pathChanged before this returns.
    int setPath(const QString &drive);

    // While pathChanged is being raised: the files of the new folder, read
    // with its sub-folders, for the list that shows them; taken once. Nothing
    // at any other time.
    std::optional<FolderListing> takeFiles();

Q_SIGNALS:
    void pathChanged();
    // The user asked for a folder that cannot be opened; nothing changed.
    void openFailed(const QByteArray &folder, int error);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;

private:
    int open(const QByteArray &folder);
    void rebuild(const QByteArray &folder, const std::vector<FolderEntry> &subfolders);
    void remember(const QByteArray &folder);
    void activate(QTreeWidgetItem *item);

    QByteArray m_path;
    QString m_drive;
    std::map<QString, QByteArray> m_lastOnDrive;
    std::optional<FolderListing> m_files;
};

} // namespace platform
