#pragma once

#include "platform/Desktop.h"
#include "platform/Drives.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Records beeps and message boxes in the order they came, and answers each
// box at once, so that no test ever waits for a person.
class RecordingDesktop final : public platform::Desktop {
public:
    struct Box {
        QString text;
        int flags;
        QString title;
    };
    QStringList events; // "beep" or "box:<title>"
    QList<Box> boxes;
    int ends = 0;

    void beep() override { events.append(QStringLiteral("beep")); }
    int messageBox(const QString &text, int flags, const QString &title) override
    {
        events.append(QStringLiteral("box:") + title);
        boxes.append({text, flags, title});
        return 1;
    }
    void endProgram() override { ++ends; }
};

// A set of drives of the test's choosing: mount points that are real folders
// (ready) or paths that do not exist (a drive that is not ready).
class FakeDrives final : public platform::DriveSource {
public:
    QList<platform::Drive> list;
    QList<platform::Drive> drives() const override { return list; }
};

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
