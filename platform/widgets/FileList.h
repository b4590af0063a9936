#pragma once

#include "platform/files/Listing.h"

#include <QByteArray>
#include <QListView>

namespace platform {

// The files of one folder, in name order, each kept with its exact bytes.
class FileList : public QListView {
    Q_OBJECT
public:
    // The count is a 16-bit signed number: a larger folder lists its first
    // entries in order, up to this many.
    static constexpr int MaxEntries = MaxListedFiles;

    explicit FileList(QWidget *parent = nullptr);
    ~FileList() override;

    // Lists the files of folder before it returns, and keeps the folder open
    // (folder()) until another is listed. Returns 0, or the errno when the
    // folder cannot be read to its end (ETIMEDOUT when it does not answer in
    // time); the list is then empty, folder() is closed, and path() is folder
    // all the same.
    int setPath(const QByteArray &folder);
    // As setPath, with the files of folder already listed (and the folder
    // open in listing.folder); returns listing.error.
    int setListing(const QByteArray &folder, FolderListing &&listing);

    // Absolute, with no trailing "/" except for the root.
    QByteArray path() const { return m_path; }
    qint16 count() const;
    QByteArray entry(int index) const;
    // The folder whose files are listed, as it was when they were read.
    const FolderHandle &folder() const { return m_folder; }
    // 0, or why the folder could not be read to its end when it was listed.
    int error() const { return m_error; }

private:
    class Model;
    Model *m_model;
    QByteArray m_path;
    FolderHandle m_folder;
    int m_error = 0;
};

} // namespace platform
