#include "platform/widgets/FolderList.h"

#include "platform/files/Listing.h"
#include "platform/files/NativeName.h"
#include "platform/files/TimedCall.h"
#include "platform/widgets/BusyCursor.h"
#include "platform/widgets/FolderIcons.h"
#include "platform/widgets/WholeTextTip.h"

#include <QFile>

#include <cerrno>
#include <utility>

namespace platform {

namespace {

constexpr int PathRole = Qt::UserRole;

QByteArray childPath(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

} // namespace

FolderList::FolderList(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(10);
    setUniformRowHeights(true);
    setItemDelegate(new WholeTextTip(this)); // a long name is cut: whole on hover
    connect(this, &QTreeWidget::itemActivated, this, &FolderList::activate);
}

void FolderList::showInitial(const QByteArray &folder, const QString &drive,
                             const std::vector<FolderEntry> &subfolders)
{
    m_drive = drive;
    rebuild(folder, subfolders);
    remember(folder);
}

int FolderList::setPath(const QString &drive)
{
    const QByteArray mount = normalizedPath(QFile::encodeName(drive));
    const auto last = m_lastOnDrive.find(drive);
    const QString previousDrive = m_drive;
    m_drive = drive;
    int error = open(last != m_lastOnDrive.end() ? last->second : mount);
    // The remembered folder went away: fall back to the top. A drive that did
    // not answer is not asked again, so that the choice waits one limit only.
    if (error != 0 && error != ETIMEDOUT && last != m_lastOnDrive.end() && last->second != mount)
        error = open(mount);
    if (error != 0)
        m_drive = previousDrive;
    return error;
}

int FolderList::open(const QByteArray &folder)
{
    const QByteArray target = normalizedPath(folder);
    const bool moved = target != m_path;
    if (!moved) {
        const BusyCursor busy;
        const FolderListing listing = listFolderInTime(target, EntryKind::Folders);
        if (listing.error != 0)
            return listing.error;
        rebuild(target, listing.entries);
        remember(target);
        return 0;
    }
    // The file list follows a moved folder list at once: one reading of the
    // folder gives both, since reading a large folder twice costs as much again.
    {
        const BusyCursor busy; // not over the handlers the change runs
        FolderContents contents = listFolderContentsInTime(target);
        if (contents.error != 0)
            return contents.error;
        rebuild(target, contents.folders);
        remember(target);
        m_files = contents.take(EntryKind::Files);
    }
    Q_EMIT pathChanged();
    m_files.reset(); // not taken: it would be stale by the next change
    return 0;
}

std::optional<FolderListing> FolderList::takeFiles()
{
    return std::exchange(m_files, std::nullopt);
}

void FolderList::remember(const QByteArray &folder)
{
    if (!m_drive.isEmpty() && sameDeviceInTime(folder, QFile::encodeName(m_drive)))
        m_lastOnDrive[m_drive] = folder;
}

void FolderList::rebuild(const QByteArray &folder, const std::vector<FolderEntry> &subfolders)
{
    m_path = folder;
    clear();

    // The chain of ancestors, each one opened under its parent.
    QList<QByteArray> chain;
    for (QByteArray p = folder; chain.append(p), p != "/"; p = parentPath(p)) {
    }
    QTreeWidgetItem *parent = nullptr;
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, displayName(baseName(*it)));
        item->setIcon(0, openFolderIcon());
        item->setData(0, PathRole, *it);
        item->setExpanded(true);
        parent = item;
    }
    for (const FolderEntry &entry : subfolders) {
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, entry.display());
        item->setIcon(0, closedFolderIcon());
        item->setData(0, PathRole, childPath(folder, entry.name));
    }
    expandAll();
    setCurrentItem(parent);
    scrollToItem(parent);
}

void FolderList::drawBranches(QPainter *, const QRect &, const QModelIndex &) const
{
    // Every shown folder is always open: an arrow would promise a fold that
    // does not exist.
}

void FolderList::activate(QTreeWidgetItem *item)
{
    const QByteArray folder = item->data(0, PathRole).toByteArray();
    if (const int error = open(folder); error != 0)
        Q_EMIT openFailed(folder, error);
}

void FolderList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Qt 6.4's tree tells a screen reader that the focus went to its new
    // current entry even when the focus is elsewhere: choosing a drive took
    // a reader from the drive list into the tree, and the drive went unsaid.
    // Without the focus, the tree's own step is left out: that message, and a
    // repaint for allColumnsShowFocus, which this tree does not use.
    if (hasFocus())
        QTreeWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

} // namespace platform
