#pragma once

#include "platform/files/FileSystem.h"

#include <QByteArray>
#include <QListView>

namespace platform {

// The files of one folder, in name order, each kept with its exact bytes.
class FileList : public QListView {
    Q_OBJECT
public:
    // The count is a 16-bit signed number: a larger folder lists its first
    // entries in order, up to this many.
    static constexpr int MaxEntries = 32767;

    explicit FileList(QWidget *parent = nullptr);
    ~FileList() override;

    // Lists the files of folder before it returns. Returns 0, or the errno
    // when the folder cannot be read (ETIMEDOUT when it does not answer in
    // time); the list is then empty, and path() is folder all the same.
    int setPath(const QByteArray &folder);

    // Absolute, with no trailing "/" except for the root.
    QByteArray path() const { return m_path; }
    qint16 count() const;
    QByteArray entry(int index) const;

private:
    class Model;
    Model *m_model;
    QByteArray m_path;
};

} // namespace platform
