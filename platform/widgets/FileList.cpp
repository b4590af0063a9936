#include "platform/widgets/FileList.h"

#include "platform/files/NativeName.h"
#include "platform/files/TimedCall.h"
#include "platform/widgets/BusyCursor.h"
#include "platform/widgets/WholeTextTip.h"

#include <QAbstractListModel>

namespace platform {

class FileList::Model final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(std::vector<FolderEntry> entries)
    {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }
    const std::vector<FolderEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // A control character in a name is shown by its name, as in the
        // preview: a line break would otherwise hide the rest of the name.
        return visibleText(m_entries[std::size_t(index.row())].display());
    }

private:
    std::vector<FolderEntry> m_entries;
};

FileList::FileList(QWidget *parent) : QListView(parent), m_model(new Model(this))
{
    setModel(m_model);
    setUniformItemSizes(true); // keeps tens of thousands of rows quick to lay out
    setEditTriggers(NoEditTriggers);
    setItemDelegate(new WholeTextTip(this)); // a long name is cut: whole on hover
}

FileList::~FileList() = default;

int FileList::setPath(const QByteArray &folder)
{
    const QByteArray path = normalizedPath(folder);
    FolderListing listing;
    {
        const BusyCursor busy;
        listing = listFolderInTime(path, EntryKind::Files);
    }
    return setListing(path, std::move(listing));
}

int FileList::setListing(const QByteArray &folder, FolderListing &&listing)
{
    m_path = normalizedPath(folder);
    if (listing.entries.size() > std::size_t(MaxEntries))
        listing.entries.resize(MaxEntries);
    m_model->reset(std::move(listing.entries));
    m_folder = std::move(listing.folder);
    m_error = listing.error;
    return m_error;
}

qint16 FileList::count() const
{
    return qint16(m_model->entries().size());
}

QByteArray FileList::entry(int index) const
{
    return m_model->entries().at(std::size_t(index)).name;
}

} // namespace platform
