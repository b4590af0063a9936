#pragma once

#include "platform/files/Listing.h"

#include <QByteArray>
#include <QTreeView>

#include <map>
#include <optional>
#include <vector>

namespace platform {

// A classic folder tree: the current folder's ancestors from "/" down, opened,
// then its sub-folders. Double-click or Enter on an entry opens it; there
// are no expander arrows. The entries are a model over the names as they were
// read, in the listing's order: a folder of a hundred thousand sub-folders
// costs a name each, not a widget item each.
class FolderList : public QTreeView {
    Q_OBJECT
public:
    // Each entry's folder, as a QByteArray: the entry's data in this role.
    static constexpr int PathRole = Qt::UserRole;

    explicit FolderList(QWidget *parent = nullptr);
    ~FolderList() override;

    // Shows folder, which lies on drive, with its sub-folders (listed by the
    // caller), raising nothing.
    void showInitial(const QByteArray &folder, const QString &drive,
                     std::vector<FolderEntry> subfolders);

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

    // The text of the (hidden) column header, which a screen reader reads out.
    void setHeaderLabel(const QString &text);

    // The entry of the folder shown (the deepest of the opened ones).
    QModelIndex currentFolderIndex() const;

Q_SIGNALS:
    void pathChanged();
    // The user asked for a folder that cannot be opened; nothing changed.
    void openFailed(const QByteArray &folder, int error);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;

private:
    class Model;

    int open(const QByteArray &folder);
    void rebuild(const QByteArray &folder, std::vector<FolderEntry> subfolders);
    void remember(const QByteArray &folder);
    void activate(const QModelIndex &index);

    Model *m_model;
    QByteArray m_path;
    QString m_drive;
    std::map<QString, QByteArray> m_lastOnDrive;
    std::optional<FolderListing> m_files;
};

} // namespace platform
