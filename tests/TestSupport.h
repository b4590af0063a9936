#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A fresh temporary folder with helpers to make files by their exact bytes.
class TempFolder {
public:
    TempFolder() { m_dir.setAutoRemove(true); }
    QByteArray path() const { return QFile::encodeName(m_dir.path()); }
    QByteArray file(const QByteArray &name) const { return path() + '/' + name; }

    // Makes a file whose contents are its own name, to tell files apart later.
    void make(const QByteArray &name, const QByteArray &contents = {}) const
    {
        const int fd = ::open(file(name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        Q_ASSERT(fd >= 0);
        const QByteArray data = contents.isNull() ? name : contents;
        [[maybe_unused]] const auto written = ::write(fd, data.constData(), size_t(data.size()));
        ::close(fd);
    }
    bool exists(const QByteArray &name) const
    {
        return ::access(file(name).constData(), F_OK) == 0;
    }
    QByteArray contents(const QByteArray &name) const
    {
        // Read through the bytes of the name: QFile would decode it.
        QByteArray data(4096, Qt::Uninitialized);
        const int fd = ::open(file(name).constData(), O_RDONLY);
        if (fd < 0)
            return {};
        const auto n = ::read(fd, data.data(), size_t(data.size()));
        ::close(fd);
        data.resize(n < 0 ? 0 : n);
        return data;
    }

private:
    QTemporaryDir m_dir;
};
