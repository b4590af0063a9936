#include "platform/widgets/FolderList.h"

#include "platform/files/Listing.h"
#include "platform/files/NativeName.h"
#include "platform/files/TimedCall.h"
#include "platform/widgets/BusyCursor.h"
#include "platform/widgets/FolderIcons.h"
#include "platform/widgets/WholeTextTip.h"

#include <QAbstractItemModel>
#include <QFile>

#include <cerrno>
#include <limits>
#include <utility>

namespace platform {

namespace {

QByteArray childPath(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

} // namespace

// The tree as the view sees it: the chain of opened folders, each the one
// entry under the one before ("/" at the top), and the sub-folders under the
// last of them. An opened folder's id is its depth in the chain; every
// sub-folder shares one id, its row telling which it is. Texts, pictures and
// paths are made when asked for, for the rows on screen.
class FolderList::Model final : public QAbstractItemModel {
public:
    using QAbstractItemModel::QAbstractItemModel;

    void reset(const QByteArray &folder, std::vector<FolderEntry> subfolders)
    {
        QByteArrayList chain;
        for (QByteArray p = folder; chain.prepend(p), p != "/"; p = parentPath(p)) {
        }
        beginResetModel();
        m_chain = std::move(chain);
        m_subfolders.swap(subfolders);
        endResetModel();
        // The old names are freed here, after the view has let go of them.
    }

    void setHeader(const QString &text)
    {
        m_header = text;
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
    }

    QModelIndex deepest() const
    {
        return m_chain.isEmpty() ? QModelIndex() : createIndex(0, 0, quintptr(m_chain.size() - 1));
    }

    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        if (column != 0 || row < 0)
            return {};
        if (!parent.isValid())
            return row == 0 && !m_chain.isEmpty() ? createIndex(0, 0, quintptr(0)) : QModelIndex();
        if (isSubfolder(parent))
            return {};
        const quintptr depth = parent.internalId();
        if (qsizetype(depth) + 1 < m_chain.size())
            return row == 0 ? createIndex(0, 0, depth + 1) : QModelIndex();
        return std::size_t(row) < m_subfolders.size() ? createIndex(row, 0, Subfolder)
                                                      : QModelIndex();
    }

    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid())
            return {};
        if (isSubfolder(child))
            return deepest();
        const quintptr depth = child.internalId();
        return depth == 0 ? QModelIndex() : createIndex(0, 0, depth - 1);
    }

    int rowCount(const QModelIndex &parent) const override
    {
        if (!parent.isValid())
            return m_chain.isEmpty() ? 0 : 1;
        if (parent.column() != 0 || isSubfolder(parent))
            return 0;
        return qsizetype(parent.internalId()) + 1 < m_chain.size() ? 1 : int(m_subfolders.size());
    }

    int columnCount(const QModelIndex &) const override { return 1; }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return {};
        // Telling the view that a sub-folder is never opened in place spares
        // it a look-up per row when it lays out a large folder.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable |
               (isSubfolder(index) ? Qt::ItemNeverHasChildren : Qt::NoItemFlags);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const bool sub = isSubfolder(index);
        switch (role) {
        case Qt::DisplayRole:
            // Control characters shown by their names, as in the file list.
            return visibleText(sub ? entry(index).display() : displayName(baseName(opened(index))));
        case Qt::DecorationRole:
            return sub ? closedFolderIcon() : openFolderIcon();
        case PathRole:
            return sub ? childPath(m_chain.last(), entry(index).name) : opened(index);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_header;
        return {};
    }

private:
    static constexpr quintptr Subfolder = std::numeric_limits<quintptr>::max();

    static bool isSubfolder(const QModelIndex &index) { return index.internalId() == Subfolder; }
    const FolderEntry &entry(const QModelIndex &index) const
    {
        return m_subfolders[std::size_t(index.row())];
    }
    const QByteArray &opened(const QModelIndex &index) const
    {
        return m_chain[qsizetype(index.internalId())];
    }

    QByteArrayList m_chain; // "/" first, the folder shown last
    std::vector<FolderEntry> m_subfolders;
    QString m_header;
};

FolderList::FolderList(QWidget *parent) : QTreeView(parent), m_model(new Model(this))
{
    setModel(m_model);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(10);
    setUniformRowHeights(true);
    setEditTriggers(NoEditTriggers);
    setItemDelegate(new WholeTextTip(this)); // a long name is cut: whole on hover
    connect(this, &QAbstractItemView::activated, this, &FolderList::activate);
}

FolderList::~FolderList() = default;

void FolderList::showInitial(const QByteArray &folder, const QString &drive,
                             std::vector<FolderEntry> subfolders)
{
    m_drive = drive;
    rebuild(folder, std::move(subfolders));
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
        FolderListing listing = listFolderInTime(target, EntryKind::Folders);
        if (listing.error != 0)
            return listing.error;
        remember(target);
        rebuild(target, std::move(listing.entries));
        return 0;
    }
    // The file list follows a moved folder list at once: one reading of the
    // folder gives both, since reading a large folder twice costs as much again.
    {
        const BusyCursor busy; // not over the handlers the change runs
        FolderContents contents = listFolderContentsInTime(target);
        if (contents.error != 0)
            return contents.error;
        // Before the tree changes: the window may be repainted while the
        // drive is asked, and should not show the new tree over the old files.
        remember(target);
        rebuild(target, std::move(contents.folders));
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

void FolderList::setHeaderLabel(const QString &text)
{
    m_model->setHeader(text);
}

QModelIndex FolderList::currentFolderIndex() const
{
    return m_model->deepest();
}

void FolderList::remember(const QByteArray &folder)
{
    if (!m_drive.isEmpty() && sameDeviceInTime(folder, QFile::encodeName(m_drive)))
        m_lastOnDrive[m_drive] = folder;
}

void FolderList::rebuild(const QByteArray &folder, std::vector<FolderEntry> subfolders)
{
    m_path = folder;
    m_model->reset(folder, std::move(subfolders));
    // Every opened folder shows its entry below it. Before the next layout
    // this only notes them, so no row is laid out twice.
    for (QModelIndex index = m_model->deepest(); index.isValid(); index = index.parent())
        expand(index);
    const QModelIndex shown = m_model->deepest();
    setCurrentIndex(shown);
    scrollTo(shown);
}

void FolderList::drawBranches(QPainter *, const QRect &, const QModelIndex &) const
{
    // Every shown folder is always open: an arrow would promise a fold that
    // does not exist.
}

void FolderList::activate(const QModelIndex &index)
{
    const QByteArray folder = index.data(PathRole).toByteArray();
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
        QTreeView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

} // namespace platform
