#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

// A fresh temporary folder with helpers to make files by their exact bytes.
class TempFolder {
public:
    TempFolder() { m_dir.setAutoRemove(false); }
    ~TempFolder()
    {
        // By the bytes of the names: QDir would decode them and leave behind
        // a name that is not valid UTF-8.
        ::nftw(
            path().constData(),
            [](const char *entry, const struct stat *, int, FTW *) { return ::remove(entry); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    QByteArray path() const { return QFile::encodeName(m_dir.path()); }
    QByteArray file(const QByteArray &name) const { return path() + '/' + name; }

    // Makes a file whose contents are its own name, to tell files apart later.
    void make(const QByteArray &name, const QByteArray &contents = {}) const
    {
        // A failure here fails the test (and, in init(), keeps its test
        // function from running) even where asserts are compiled out.
        const int fd = ::open(file(name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            QTest::qFail(("cannot make " + file(name)).constData(), __FILE__, __LINE__);
            return;
        }
        const QByteArray data = contents.isNull() ? name : contents;
        const auto written = ::write(fd, data.constData(), size_t(data.size()));
        ::close(fd);
        if (written != data.size())
            QTest::qFail(("cannot write " + file(name)).constData(), __FILE__, __LINE__);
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

// A home folder of the test's own for the whole run, set before the
// application starts (Qt and fontconfig read their settings and keep their
// caches under it), so that a test never reads or writes the real one.
class TempHome {
public:
    TempHome()
    {
        const QByteArray home = QFile::encodeName(m_dir.path());
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
    }
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

private:
    QTemporaryDir m_dir;
};

// A case that cannot run on this machine (no root, a tool missing) skips and
// says why. CI sets MIMOZA_REQUIRE_ALL=1, and then the same case fails: a
// check that did not run is never counted as passed there.
#define MIMOZA_SKIP(reason)                                                                        \
    do {                                                                                           \
        if (qEnvironmentVariableIntValue("MIMOZA_REQUIRE_ALL") == 1)                               \
            QFAIL((QByteArray(reason) + " (MIMOZA_REQUIRE_ALL=1: required here)").constData());    \
        QSKIP(reason);                                                                             \
    } while (false)

// The rest of a scope runs as the user "nobody": the tests run as root, who
// may open any folder. Back to the former user at the end of the scope, also
// when a check fails. Without root the test runs as its own user already.
class AsUnprivileged {
public:
    AsUnprivileged() : m_uid(::geteuid()), m_gid(::getegid())
    {
        if (m_uid == 0)
            m_ok = ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0;
    }
    ~AsUnprivileged()
    {
        if (m_uid == 0) {
            [[maybe_unused]] const int u = ::seteuid(m_uid);
            [[maybe_unused]] const int g = ::setegid(m_gid);
        }
    }
    AsUnprivileged(const AsUnprivileged &) = delete;
    AsUnprivileged &operator=(const AsUnprivileged &) = delete;
    bool ok() const { return m_ok; }

private:
    static constexpr uid_t Nobody = 65534;
    uid_t m_uid;
    gid_t m_gid;
    bool m_ok = true;
};

// A home folder and a working folder of the test's own, so that nothing a
// test starts ever works in the folders of whoever runs it (a window that
// falls back to the home folder, and a convert button clicked there, would
// rename the user's files): HOME, the XDG folders under it and the working
// folder point into a fresh temporary folder while this lives, and back to
// what they were after.
class PrivateHome {
public:
    PrivateHome()
    {
        for (const char *name : Variables)
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        m_oldWork = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_ok = m_dir.isValid() && ::mkdir(home().constData(), 0700) == 0 &&
               ::mkdir(work().constData(), 0700) == 0 && ::chdir(work().constData()) == 0;
        if (!m_ok)
            return; // the owner fails; HOME stays as it was rather than point anywhere
        qputenv("HOME", home());
        qputenv("XDG_CONFIG_HOME", home() + "/.config");
        qputenv("XDG_DATA_HOME", home() + "/.local/share");
        qputenv("XDG_CACHE_HOME", home() + "/.cache");
        qputenv("XDG_STATE_HOME", home() + "/.local/state");
    }
    ~PrivateHome()
    {
        for (const Saved &s : std::as_const(m_saved)) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
        if (m_oldWork < 0 || ::fchdir(m_oldWork) != 0) {
            [[maybe_unused]] const int ignored = ::chdir("/");
        }
        if (m_oldWork >= 0)
            ::close(m_oldWork);
    }
    PrivateHome(const PrivateHome &) = delete;
    PrivateHome &operator=(const PrivateHome &) = delete;
    bool ok() const { return m_ok; }
    QByteArray home() const { return QFile::encodeName(m_dir.path()) + "/home"; }
    QByteArray work() const { return QFile::encodeName(m_dir.path()) + "/work"; }

private:
    static constexpr const char *Variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                "XDG_CACHE_HOME", "XDG_STATE_HOME"};
    struct Saved {
        const char *name;
        QByteArray value;
        bool set;
    };
    QTemporaryDir m_dir;
    QList<Saved> m_saved;
    int m_oldWork = -1;
    bool m_ok = false;
};

// Every test program takes its own home and working folder before main, so
// that also what runs outside a fixture (initTestCase, a test run by hand)
// never sees the real ones. A program that cannot have them does not run.
struct TestProgramHome {
    PrivateHome home;
    TestProgramHome()
    {
        if (!home.ok()) {
            std::fputs("FAIL: no private home and working folder could be made\n", stderr);
            std::_Exit(1);
        }
    }
};
inline TestProgramHome testProgramHome;
