// One table of rename cases, run on every file system that the driver script
// (run_filesystems.sh) has mounted. FS_MOUNTS names them:
// "name|mount point|type as the system names it|far side|image file;...".
#include "core/BatchRename.h"
#include "platform/files/ErrorText.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/Listing.h"
#include "platform/files/Message.h"
#include "platform/files/Rename.h"
#include "platform/files/SystemCalls.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using core::BatchOutcome;

namespace {

// The name whose rename another program interferes with, if any.
QByteArray savedOverName;

// Saves contents under name as an editor does: a temporary file, renamed
// over the name.
void saveUnder(int fd, const char *name, const QByteArray &contents)
{
    const int file = ::openat(fd, "save.tmp", O_WRONLY | O_CREAT | O_EXCL, 0644);
    [[maybe_unused]] const auto n = ::write(file, contents.constData(), contents.size());
    ::close(file);
    ::renameat(fd, "save.tmp", fd, name);
}

// Between the link and the unlink, an editor saves over the old name.
void saveOverOldName(int fd, const char *oldName, const char *)
{
    if (savedOverName == oldName)
        saveUnder(fd, oldName, "new save");
}

// The folder of the case on the drive's far side, for saves made there.
QByteArray farFolder;

// As saveOverOldName, by another program on the server (or in the source
// folder), past the drive and its caches.
void saveOverOldNameFarSide(int, const char *oldName, const char *)
{
    if (savedOverName != oldName)
        return;
    QFile file(QFile::decodeName(farFolder + "/save.tmp"));
    if (file.open(QIODevice::WriteOnly) && file.write("new save") == 8) {
        file.close();
        ::rename((farFolder + "/save.tmp").constData(), (farFolder + '/' + oldName).constData());
    }
}

// As saveOverOldNameFarSide, with a save of the listed file's size and
// modification time: "S" for "2". The times are taken from the old name, or
// from the new one where the old name was moved aside before the link.
void saveAlikeOverOldNameFarSide(int, const char *oldName, const char *newName)
{
    if (savedOverName != oldName)
        return;
    struct stat listed {};
    QFile file(QFile::decodeName(farFolder + "/save.tmp"));
    if ((::stat((farFolder + '/' + oldName).constData(), &listed) == 0 ||
         ::stat((farFolder + '/' + newName).constData(), &listed) == 0) &&
        file.open(QIODevice::WriteOnly) && file.write("S") == 1) {
        file.close();
        const struct timespec times[2] = {listed.st_atim, listed.st_mtim};
        ::utimensat(AT_FDCWD, (farFolder + "/save.tmp").constData(), times, 0);
        ::rename((farFolder + "/save.tmp").constData(), (farFolder + '/' + oldName).constData());
    }
}

// Another program saves a file of its own under the new name, just made.
void saveOverNewName(int fd, const char *oldName, const char *newName)
{
    if (savedOverName == oldName)
        saveUnder(fd, newName, "other");
}

// The FUSE server of the drive that a case has mounted for itself.
pid_t fuseServer = 0;

void endFuseServer()
{
    if (fuseServer > 0) {
        ::kill(fuseServer, SIGKILL);
        ::waitpid(fuseServer, nullptr, 0);
        fuseServer = 0;
    }
}

// The server ends between the link and the check that follows it.
void endFuseServerAfterLink(int, const char *, const char *)
{
    endFuseServer();
}

int refuseFlag(int, const char *, int, const char *, unsigned int)
{
    errno = EINVAL;
    return -1;
}

struct Mount {
    QString name;
    QByteArray path;
    QString type;
    bool noSafeRename;  // FAT and exFAT through FUSE: neither way is safe
    bool forbidsColon;  // NTFS with Windows names
    bool linkWay;       // FUSE: no no-replace flag, the link way runs by itself
    bool longNameFirst; // exfat-fuse finds a too-long name before it refuses the link
    // fusefat loses a folder's files when it is renamed: there the swap is
    // made by deleting the folder and making it anew.
    bool emptiesMovedFolder;
    // The folder the drive shows, as its server or source sees it (sshfs:
    // what the sftp-server serves; bindfs: its source); empty elsewhere.
    QByteArray farSide;
    // The file that holds the drive's device (loop images); empty elsewhere.
    QByteArray image;
};

QList<Mount> mounts()
{
    QList<Mount> out;
    const QStringList entries = qEnvironmentVariable("FS_MOUNTS").split(u';', Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QStringList f = entry.split(u'|');
        if (f.size() != 5)
            continue;
        const QString &name = f[0];
        const bool fat = name == QLatin1String("fusefat") || name == QLatin1String("exfat-fuse");
        out.append({name, QFile::encodeName(f[1]), f[2], fat, name == QLatin1String("ntfs-3g"),
                    fat || name.startsWith(QLatin1String("ntfs-3g")) ||
                        name == QLatin1String("bindfs") || name == QLatin1String("sshfs"),
                    name == QLatin1String("exfat-fuse"), name == QLatin1String("fusefat"),
                    QFile::encodeName(f[3]), QFile::encodeName(f[4])});
    }
    return out;
}

QByteArray readFile(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

QStringList namesIn(const QByteArray &folder)
{
    QStringList names = QDir(QFile::decodeName(folder)).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// Runs a tool to its end; its exit status, or -1 when it could not run. What
// it printed is shown only when it fails.
int runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ended =
        process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    const int status = ended ? process.exitCode() : -1;
    if (status != 0)
        qWarning("%s %s: status %d\n%s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 status, process.readAll().constData());
    return status;
}

QString failedText(const QString &name, const QString &newName, const QString &reason, int renamed)
{
    return QStringLiteral(u"「%1」を「%2」に変換できませんでした。\n理由: %3\n"
                          u"それまでに%4個のファイルを変換しました。残りのファイルは変換して"
                          u"いません。")
        .arg(platform::quoted(name), platform::quoted(newName), reason)
        .arg(renamed);
}

QString refusal(const QString &type)
{
    return QStringLiteral(u"このドライブの形式（%1）では、ほかのファイルを置き換えるおそれ"
                          u"なしに名前を変えることができません。ファイルを別の形式のドライブ"
                          u"にコピーしてから変換するか、このドライブをカーネル標準のドライバー"
                          u"でマウントし直してください。")
        .arg(platform::quoted(type));
}

} // namespace

class FileSystemsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (mounts().isEmpty())
            MIMOZA_SKIP("FS_MOUNTS names no mounted file system: run tests/fs/run_filesystems.sh");
        // A drive whose entry has too few fields would be left out unseen.
        const QString named = qEnvironmentVariable("FS_MOUNTS");
        QVERIFY2(mounts().size() == named.split(u';', Qt::SkipEmptyParts).size(),
                 qPrintable(QStringLiteral("an entry of FS_MOUNTS is not as the cases read it: ") +
                            named));
    }
    void cleanup()
    {
        platform::systemCalls() = platform::realSystemCalls();
        savedOverName.clear();
    }

    void cases_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QString>("fsCase");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QString>("message");
        // What the folder holds afterwards: name=contents, sorted.
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("forceLinkWay");
        QTest::addColumn<bool>("moveFolder"); // else delete it and make it anew
        QTest::addColumn<QByteArray>("farSide");

        const QString finished = QStringLiteral(u"もう、終わったヨ!!");
        const QStringList untouched{QStringLiteral("a.txt=1"), QStringLiteral("b.txt=2"),
                                    QStringLiteral("c.txt=3")};
        const QString longPrefix(300, u'n');
        for (const Mount &m : mounts()) {
            auto row = [&](const char *fsCase, const QByteArray &prefix, const QString &message,
                           const QStringList &after, bool force = false) {
                QTest::addRow("%s: %s", qPrintable(m.name), fsCase)
                    << m.path << QString::fromLatin1(fsCase) << prefix << message << after << force
                    << !m.emptiesMovedFolder << m.farSide;
            };
            auto failed = [&](const char *name, const QString &reason, int renamed) {
                return failedText(QString::fromLatin1(name), u'x' + QString::fromLatin1(name),
                                  reason, renamed);
            };
            const QString changed =
                platform::renameFailureText({platform::FsFailure::ChangedMeanwhile, 0});
            // sshfs gives each name a number of its own, by its path.
            const bool numbersByPath = m.name == QLatin1String("sshfs");
            // The other program's save over b.txt between the two steps is
            // kept, and xb.txt goes again. Where numbers go by name, b.txt
            // is moved aside before xb.txt is made from it: the save finds
            // the name free, and both it and the renamed file stay.
            QStringList savedOver{QStringLiteral("b.txt=new save"), QStringLiteral("c.txt=3"),
                                  QStringLiteral("xa.txt=1")};
            if (numbersByPath)
                savedOver =
                    QStringList{QStringLiteral("b.txt=new save"), QStringLiteral("xa.txt=1"),
                                QStringLiteral("xb.txt=2"), QStringLiteral("xc.txt=3")};
            auto refusedWith = [&](const QByteArray &prefix) {
                return failedText(QStringLiteral("a.txt"),
                                  QString::fromUtf8(prefix) + QStringLiteral("a.txt"),
                                  refusal(m.type), 0);
            };

            row("batch renamed", "x", m.noSafeRename ? refusedWith("x") : finished,
                m.noSafeRename ? untouched
                               : QStringList{QStringLiteral("xa.txt=1"), QStringLiteral("xb.txt=2"),
                                             QStringLiteral("xc.txt=3")});
            // The kernel lets the names go between the listing and the
            // click (memory pressure, a long wait): on sshfs each then comes
            // back with another number, and the files are still the listed ones.
            row("names let go after listing", "x", m.noSafeRename ? refusedWith("x") : finished,
                m.noSafeRename ? untouched
                               : QStringList{QStringLiteral("xa.txt=1"), QStringLiteral("xb.txt=2"),
                                             QStringLiteral("xc.txt=3")});
            row("taken name", "x",
                m.noSafeRename ? refusedWith("x")
                               : failedText(QStringLiteral("b.txt"), QStringLiteral("xb.txt"),
                                            platform::errorText(EEXIST), 1),
                m.noSafeRename
                    ? QStringList{QStringLiteral("a.txt=1"), QStringLiteral("b.txt=2"),
                                  QStringLiteral("c.txt=3"), QStringLiteral("xb.txt=taken")}
                    : QStringList{QStringLiteral("b.txt=2"), QStringLiteral("c.txt=3"),
                                  QStringLiteral("xa.txt=1"), QStringLiteral("xb.txt=taken")});
            row("forbidden character", "x:",
                m.noSafeRename ? refusedWith("x:")
                : m.forbidsColon
                    ? failedText(QStringLiteral("a.txt"), QStringLiteral("x:a.txt"),
                                 platform::errorText(EINVAL, platform::FileOperation::Renaming), 0)
                    : finished,
                m.noSafeRename || m.forbidsColon
                    ? untouched
                    : QStringList{QStringLiteral("x:a.txt=1"), QStringLiteral("x:b.txt=2"),
                                  QStringLiteral("x:c.txt=3")});
            row("too long", longPrefix.toUtf8(),
                m.noSafeRename && !m.longNameFirst
                    ? refusedWith(longPrefix.toUtf8())
                    : failedText(
                          QStringLiteral("a.txt"), longPrefix + QStringLiteral("a.txt"),
                          platform::errorText(ENAMETOOLONG, platform::FileOperation::Renaming), 0),
                untouched);
            row("folder swapped after listing", "x",
                QStringLiteral(u"フォルダー「%1」は、ファイルを表示した後で移動されたか、"
                               u"置き換えられました。ファイルは一つも変換していません。\n"
                               u"フォルダーを開き直してください。")
                    .arg(platform::quoted(QFile::decodeName(m.path) +
                                          QStringLiteral("/folder swapped after listing"))),
                {QStringLiteral("a.txt=other"), QStringLiteral("b.txt=other"),
                 QStringLiteral("c.txt=other")});
            const QString savedOverShown = m.noSafeRename  ? refusedWith("x")
                                           : numbersByPath ? finished
                                                           : failed("b.txt", changed, 1);
            row("old name saved over between link and unlink", "x", savedOverShown,
                m.noSafeRename ? untouched : savedOver, !m.linkWay);
            if (!m.farSide.isEmpty()) {
                row("old name saved on the far side between link and unlink", "x", savedOverShown,
                    savedOver);
                // The same size and second as the listed file: only a mark
                // set on one name and looked for under the other tells them.
                QStringList alike = savedOver;
                alike.replaceInStrings(QStringLiteral("new save"), QStringLiteral("S"));
                row("old name saved alike on the far side between link and unlink", "x",
                    savedOverShown, alike);
            }
            row("new name saved over between link and unlink", "x",
                m.noSafeRename ? refusedWith("x") : failed("b.txt", changed, 1),
                m.noSafeRename
                    ? untouched
                    : QStringList{QStringLiteral("b.txt=2"), QStringLiteral("c.txt=3"),
                                  QStringLiteral("xa.txt=1"), QStringLiteral("xb.txt=other")},
                !m.linkWay);
            if (!m.farSide.isEmpty())
                row("folder replaced on the far side", "x",
                    numbersByPath
                        ? failed("a.txt",
                                 platform::renameFailureText({platform::FsFailure::NotAsListed, 0}),
                                 0)
                        : QStringLiteral(u"フォルダー「%1」は、ファイルを表示した後で移動されたか、"
                                         u"置き換えられました。ファイルは一つも変換していません。\n"
                                         u"フォルダーを開き直してください。")
                              .arg(platform::quoted(
                                  QFile::decodeName(m.path) +
                                  QStringLiteral("/folder replaced on the far side"))),
                    {QStringLiteral("a.txt=other"), QStringLiteral("b.txt=other"),
                     QStringLiteral("c.txt=other")});
            if (!m.farSide.isEmpty())
                row("listed file deleted on the far side", "x",
                    failed("b.txt", platform::errorText(ENOENT, platform::FileOperation::Renaming),
                           1),
                    {QStringLiteral("c.txt=3"), QStringLiteral("xa.txt=1")});
            row("listed file replaced by a folder", "x",
                m.noSafeRename
                    ? refusedWith("x")
                    : failed("b.txt",
                             platform::renameFailureText({platform::FsFailure::NowAFolder, 0}), 1),
                m.noSafeRename ? QStringList{QStringLiteral("a.txt=1"), QStringLiteral("b.txt/"),
                                             QStringLiteral("c.txt=3")}
                               : QStringList{QStringLiteral("b.txt/"), QStringLiteral("c.txt=3"),
                                             QStringLiteral("xa.txt=1")});
            // A run cut short between its two steps left xb.txt as a second
            // name of b.txt: where the drive's numbers tell, the next run
            // completes the rename; sshfs cannot tell, and the name is taken.
            if (!m.noSafeRename)
                row("second name left by a run cut short", "x",
                    numbersByPath ? failed("b.txt", platform::errorText(EEXIST), 1) : finished,
                    numbersByPath
                        ? QStringList{QStringLiteral("b.txt=2"), QStringLiteral("c.txt=3"),
                                      QStringLiteral("xa.txt=1"), QStringLiteral("xb.txt=2")}
                        : QStringList{QStringLiteral("xa.txt=1"), QStringLiteral("xb.txt=2"),
                                      QStringLiteral("xc.txt=3")});
        }
    }
    void cases()
    {
        QFETCH(QByteArray, root);
        QFETCH(QString, fsCase);
        QFETCH(QByteArray, prefix);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        QFETCH(bool, forceLinkWay);
        QFETCH(bool, moveFolder);
        QFETCH(QByteArray, farSide);

        const QByteArray folder = root + '/' + fsCase.toUtf8();
        // Where the drive's caches could show a stale folder, the outcome is
        // read on the far side, as the server holds it.
        farFolder = farSide.isEmpty() ? QByteArray() : farSide + '/' + fsCase.toUtf8();
        const bool farCase = fsCase.contains(QLatin1String("far side"));
        const QByteArray truth = farCase ? farFolder : folder;
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        auto make = [](const QByteArray &path, const QByteArray &contents) {
            QFile file(QFile::decodeName(path));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
            QCOMPARE(file.write(contents), contents.size());
        };
        make(folder + "/a.txt", "1");
        make(folder + "/b.txt", "2");
        make(folder + "/c.txt", "3");

        // As the file list reads the folder, keeping it open.
        platform::FolderListing listing = platform::listFolder(folder, platform::EntryKind::Files);
        QCOMPARE(listing.error, 0);
        QCOMPARE(int(listing.entries.size()), 3);

        if (fsCase == QLatin1String("names let go after listing")) {
            // A container may give root a read-only /proc/sys: then the
            // kernel cannot be made to let the names go, and the row says so.
            QFile dropCaches(QStringLiteral("/proc/sys/vm/drop_caches"));
            if (!dropCaches.open(QIODevice::WriteOnly) || dropCaches.write("2") != 1)
                QSKIP("/proc/sys/vm/drop_caches cannot be written here");
        }
        if (fsCase == QLatin1String("taken name"))
            make(folder + "/xb.txt", "taken");
        if (fsCase == QLatin1String("second name left by a run cut short"))
            QVERIFY(::link((folder + "/b.txt").constData(), (folder + "/xb.txt").constData()) == 0);
        if (fsCase == QLatin1String("listed file replaced by a folder")) {
            QVERIFY(::unlink((folder + "/b.txt").constData()) == 0);
            QVERIFY(::mkdir((folder + "/b.txt").constData(), 0755) == 0);
        }
        if (fsCase == QLatin1String("listed file deleted on the far side"))
            QVERIFY(::unlink((farFolder + "/b.txt").constData()) == 0);
        if (fsCase == QLatin1String("folder replaced on the far side")) {
            QVERIFY(::rename(farFolder.constData(), (farFolder + ".old").constData()) == 0);
            QVERIFY(::mkdir(farFolder.constData(), 0755) == 0);
            for (const char *name : {"/a.txt", "/b.txt", "/c.txt"})
                make(farFolder + name, "other");
        }
        if (fsCase == QLatin1String("folder swapped after listing")) {
            if (moveFolder) {
                QVERIFY(::rename(folder.constData(), (folder + ".old").constData()) == 0);
            } else {
                for (const char *name : {"/a.txt", "/b.txt", "/c.txt"})
                    QVERIFY(::unlink((folder + name).constData()) == 0);
                QVERIFY(::rmdir(folder.constData()) == 0);
            }
            QVERIFY(::mkdir(folder.constData(), 0755) == 0);
            for (const char *name : {"/a.txt", "/b.txt", "/c.txt"})
                make(folder + name, "other");
        }
        if (fsCase.contains(QLatin1String("between link and unlink"))) {
            savedOverName = "b.txt";
            platform::systemCalls().afterLink =
                fsCase.startsWith(QLatin1String("new name")) ? saveOverNewName
                : fsCase.contains(QLatin1String("alike"))    ? saveAlikeOverOldNameFarSide
                : farCase                                    ? saveOverOldNameFarSide
                                                             : saveOverOldName;
            if (forceLinkWay)
                platform::systemCalls().renameat2 = refuseFlag;
        }

        core::NameTable table;
        const BatchOutcome outcome = core::renameListedFiles(
            int(listing.entries.size()),
            [&](int i) { return listing.entries[std::size_t(i)].name; }, listing.folder, folder,
            {QString::fromUtf8(prefix), {}, {}}, table);
        const QString shown = core::batchMessage(outcome).text;

        QStringList found;
        for (const QString &name : namesIn(truth))
            found.append(name + u'=' +
                         QString::fromUtf8(readFile(truth + '/' + QFile::encodeName(name))));
        for (const QString &name :
             QDir(QFile::decodeName(truth)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            found.append(name + u'/');
        found.sort();
        // The measured outcome, for the table in docs/behaviour.md.
        qInfo("OUTCOME\t%s\t%s\t%s", QTest::currentDataTag(),
              qPrintable(shown.section(u'\n', 0, 1)), qPrintable(found.join(u' ')));
        QCOMPARE(shown, message);
        if (fsCase == QLatin1String("folder swapped after listing") && !moveFolder) {
            // fusefat may show a deleted file's old contents under the new
            // file (same number): only the names can be held to there.
            for (QString &entry : found)
                entry = entry.section(u'=', 0, 0);
            for (QString &entry : after)
                entry = entry.section(u'=', 0, 0);
        }
        QCOMPARE(found, after);
        if ((fsCase == QLatin1String("folder swapped after listing") && moveFolder) ||
            fsCase == QLatin1String("folder replaced on the far side"))
            QCOMPARE(namesIn(truth + ".old"),
                     (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                  QStringLiteral("c.txt")}));
    }

    // Another program saves over each old name the moment its new name
    // appears, as a batch runs: on the drive itself, and on its far side
    // (the server, the source folder) past every cache. No save is ever lost;
    // an original is gone only where a save took its name, as the other
    // program meant.
    void savesRacingTheBatch_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QByteArray>("watched"); // where the other program saves; empty: root
        QTest::addColumn<bool>("forceLinkWay");
        for (const Mount &m : mounts()) {
            if (m.noSafeRename)
                continue;
            QTest::addRow("%s: through the drive", qPrintable(m.name))
                << m.path << QByteArray() << !m.linkWay;
            if (!m.farSide.isEmpty())
                QTest::addRow("%s: on the far side", qPrintable(m.name))
                    << m.path << m.farSide << false;
        }
    }
    void savesRacingTheBatch()
    {
        QFETCH(QByteArray, root);
        QFETCH(QByteArray, watched);
        QFETCH(bool, forceLinkWay);
        const QByteArray name = "racing " + QByteArray(QTest::currentDataTag()).split(':').last();
        const QByteArray folder = root + '/' + name.trimmed();
        const QByteArray far = (watched.isEmpty() ? root : watched) + '/' + name.trimmed();
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        constexpr int files = 20;
        auto put = [](const QByteArray &path, const QByteArray &contents) {
            QFile file(QFile::decodeName(path));
            return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
        };
        for (int i = 0; i < files; ++i)
            QVERIFY(
                put(folder + "/f" + QByteArray::number(i), "original " + QByteArray::number(i)));
        platform::FolderListing listing = platform::listFolder(folder, platform::EntryKind::Files);
        QCOMPARE(int(listing.entries.size()), files);
        if (forceLinkWay)
            platform::systemCalls().renameat2 = refuseFlag;

        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0 && ::inotify_add_watch(watch, far.constData(), IN_CREATE) >= 0);
        std::atomic<bool> stop{false};
        int saves = 0;
        std::thread otherProgram([&] {
            alignas(inotify_event) char events[4096];
            while (!stop) {
                pollfd ready{watch, POLLIN, 0};
                if (::poll(&ready, 1, 20) <= 0)
                    continue;
                const ssize_t n = ::read(watch, events, sizeof events);
                for (const char *at = events; n > 0 && at < events + n;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(at);
                    const QByteArray created(event->len ? event->name : "");
                    if (created.startsWith("xf")) { // a new name: save over its old one
                        const QByteArray old = created.mid(1);
                        if (put(far + "/.save." + old, "save " + old) &&
                            ::rename((far + "/.save." + old).constData(),
                                     (far + '/' + old).constData()) == 0)
                            ++saves;
                    }
                    at += sizeof(inotify_event) + event->len;
                }
            }
        });
        int stopped = 0;
        for (const platform::FolderEntry &entry : listing.entries)
            stopped +=
                !platform::renameNoReplace(listing.folder, entry.name, "x" + entry.name).ok();
        QTest::qWait(300); // the other program's last saves
        stop = true;
        otherProgram.join();
        ::close(watch);

        // What the folder holds, as its server or source holds it.
        QByteArrayList held;
        QStringList asideLeft;
        for (const QString &left : namesIn(far)) {
            held.append(readFile(far + '/' + QFile::encodeName(left)));
            if (left.startsWith(QLatin1String(".mimoza-aside-")))
                asideLeft.append(left);
        }
        int originalsSuperseded = 0;
        for (int i = 0; i < files; ++i) {
            const QByteArray number = QByteArray::number(i);
            const bool saved = readFile(far + "/f" + number) == "save f" + number;
            if (!held.contains("original " + number)) {
                QVERIFY2(saved, ("original " + number + " lost, not saved over").constData());
                ++originalsSuperseded;
            }
        }
        int savesFound = 0;
        for (const QByteArray &contents : held)
            savesFound += contents.startsWith("save f");
        const int savesLost = saves - savesFound;
        qInfo("OUTCOME\t%s\tsaves %d, lost %d; renames stopped %d; originals saved over %d",
              QTest::currentDataTag(), saves, savesLost, stopped, originalsSuperseded);
        QCOMPARE(savesLost, 0);
        QCOMPARE(asideLeft, QStringList());
    }

    // On a FUSE drive the next file's first look is taken while the current
    // file is renamed. What happens to that name after the look still
    // counts: a folder put there keeps its name and is told as a folder;
    // another file put there is not taken for the listed one, and keeps
    // its name and contents.
    void lookTakenAheadMeetsALaterChange_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<bool>("folderLater");
        for (const Mount &m : mounts()) {
            if (m.noSafeRename || !m.linkWay)
                continue;
            QTest::addRow("%s: a folder", qPrintable(m.name)) << m.path << true;
            QTest::addRow("%s: another file", qPrintable(m.name)) << m.path << false;
        }
    }
    void lookTakenAheadMeetsALaterChange()
    {
        QFETCH(QByteArray, root);
        QFETCH(bool, folderLater);
        const QByteArray folder =
            root + "/look ahead " + QByteArray(QTest::currentDataTag()).split(':').last().trimmed();
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        for (const char *name : {"a", "b"}) {
            QFile file(QFile::decodeName(folder + '/' + name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("1") == 1);
        }
        platform::FolderListing listing = platform::listFolder(folder, platform::EntryKind::Files);
        QCOMPARE(int(listing.entries.size()), 2);

        platform::lookAhead(listing.folder, "b");
        QVERIFY(platform::renameNoReplace(listing.folder, "a", "xa").ok());
        QVERIFY(::unlink((folder + "/b").constData()) == 0);
        if (folderLater) {
            QVERIFY(::mkdir((folder + "/b").constData(), 0755) == 0);
        } else {
            QFile file(QFile::decodeName(folder + "/b"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("later") == 5);
        }
        const platform::FsResult result = platform::renameNoReplace(listing.folder, "b", "xb");
        qInfo("OUTCOME\t%s\t%s", QTest::currentDataTag(),
              qPrintable(platform::renameFailureText(result)));
        QVERIFY(!result.ok());
        if (folderLater) {
            QCOMPARE(result.failure, platform::FsFailure::NowAFolder);
            QVERIFY(QFileInfo(QFile::decodeName(folder + "/b")).isDir());
        } else {
            QCOMPARE(readFile(folder + "/b"), QByteArray("later"));
        }
        QCOMPARE(readFile(folder + "/xa"), QByteArray("1"));
        for (const QString &left : namesIn(folder))
            QVERIFY2(!left.startsWith(QLatin1String(".mimoza-aside-")), qPrintable(left));
    }

    // The drive's FUSE server killed: before the click, the run tells the
    // connection as lost (the folder was not replaced); between the link and
    // the check, it tells that too, and that the file may have a second name.
    void killedFuseServer_data()
    {
        QTest::addColumn<bool>("betweenSteps");
        QTest::newRow("before the rename") << false;
        QTest::newRow("between link and unlink") << true;
    }
    void killedFuseServer()
    {
        QFETCH(bool, betweenSteps);
        // Beside the script's mounts, so that its clean-up finds it too.
        const QString work = QFileInfo(QFile::decodeName(mounts().constFirst().path)).path();
        QTemporaryDir dir(work + QStringLiteral("/killed-XXXXXX"));
        QVERIFY(dir.isValid());
        const QByteArray source = QFile::encodeName(dir.filePath(QStringLiteral("source")));
        const QByteArray point = QFile::encodeName(dir.filePath(QStringLiteral("drive")));
        QVERIFY(::mkdir(source.constData(), 0755) == 0 && ::mkdir(point.constData(), 0755) == 0);
        for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
            QFile file(QFile::decodeName(source + '/' + name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("1") == 1);
        }
        struct Unmount {
            QByteArray point;
            ~Unmount()
            {
                endFuseServer();
                ::umount2(point.constData(), MNT_DETACH);
            }
        } unmount{point};
        struct stat before {};
        QVERIFY(::stat(point.constData(), &before) == 0);
        fuseServer = ::fork();
        if (fuseServer == 0) {
            ::execlp("bindfs", "bindfs", "-f", source.constData(), point.constData(), nullptr);
            ::_exit(127);
        }
        struct stat now {};
        for (int i = 0;
             i < 100 && ::stat(point.constData(), &now) == 0 && now.st_dev == before.st_dev; ++i)
            QTest::qWait(50);
        QVERIFY2(now.st_dev != before.st_dev, "bindfs did not mount");

        platform::FolderListing listing = platform::listFolder(point, platform::EntryKind::Files);
        QCOMPARE(int(listing.entries.size()), 3);
        if (betweenSteps) {
            platform::systemCalls().afterLink = endFuseServerAfterLink;
            platform::systemCalls().renameat2 = refuseFlag;
        } else {
            endFuseServer();
        }
        core::NameTable table;
        const BatchOutcome outcome = core::renameListedFiles(
            3, [&](int i) { return listing.entries[std::size_t(i)].name; }, listing.folder, point,
            {QStringLiteral("x"), {}, {}}, table);
        const QString shown = core::batchMessage(outcome).text;
        qInfo("OUTCOME\t%s\t%s", QTest::currentDataTag(), qPrintable(shown.section(u'\n', 0, 1)));
        // Before any rename the folder itself cannot be reached: nothing is
        // tried, and the message says why.
        QCOMPARE(shown,
                 betweenSteps
                     ? failedText(QStringLiteral("a.txt"), QStringLiteral("xa.txt"),
                                  platform::renameFailureText(
                                      {platform::FsFailure::SecondNameLeft, ENOTCONN, {}, "a.txt"}),
                                  0)
                     : core::batchMessage(core::unreadFolder(point, ENOTCONN)).text);
        QStringList left{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
        if (betweenSteps)
            left.append(QStringLiteral("xa.txt"));
        QCOMPARE(namesIn(source), left);
    }

    // The moment the closing message is given, the device holds every new
    // name: the drive's image, copied then without any sync (what a power
    // cut or a card pulled out of its reader leaves), mounted (which replays
    // a journal) and checked. Before the run the folder is synced, so that
    // only the run's own renames are in question. The same when the run
    // stops half-way, at a name that is taken: its failure message comes
    // after the renames before it are on the device.
    void renamesOnTheDevice_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<bool>("stops");
        for (const Mount &m : mounts()) {
            if (m.image.isEmpty())
                continue;
            // A copy of a mounted btrfs can be mounted beside it only where
            // the kernel gives it an identity of its own (Linux 6.7 on).
            if (m.name == QLatin1String("btrfs") &&
                !QFile::exists(QStringLiteral("/sys/fs/btrfs/features/temp_fsid"))) {
                qInfo("NOTE\tbtrfs: this kernel cannot mount a copy of a mounted btrfs; "
                      "its device is not checked");
                continue;
            }
            QTest::addRow("%s: finished", qPrintable(m.name))
                << m.path << m.image << m.name << false;
            QTest::addRow("%s: stopped half-way", qPrintable(m.name))
                << m.path << m.image << m.name << true;
        }
    }
    void renamesOnTheDevice()
    {
        QFETCH(QByteArray, root);
        QFETCH(QByteArray, image);
        QFETCH(QString, drive);
        QFETCH(bool, stops);
        const QByteArray case_ = stops ? "stopped on the device" : "on the device";
        const QByteArray folder = root + '/' + case_;
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        // A full table; where the run stops, the new name of the 101st is
        // taken (and listed: the 201st).
        const int files = stops ? core::NameTableSize - 1 : core::NameTableSize;
        const int renamed = stops ? 100 : files;
        auto make = [&](const QString &name, const QByteArray &contents) {
            QFile file(QFile::decodeName(folder) + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        };
        QStringList expected;
        for (int i = 0; i < files; ++i) {
            const QString name = QStringLiteral("photo %1.jpg").arg(i, 3, 10, QChar(u'0'));
            make(name, name.toUtf8());
            expected.append(i < renamed ? u'x' + name : name);
        }
        if (stops) {
            make(QStringLiteral("xphoto 100.jpg"), "taken");
            expected.append(QStringLiteral("xphoto 100.jpg"));
        }
        expected.sort();
        platform::FolderListing listing = platform::listFolder(folder, platform::EntryKind::Files);
        QCOMPARE(int(listing.entries.size()), core::NameTableSize);
        QVERIFY(::syncfs(listing.folder.fd()) == 0);

        core::NameTable table;
        const BatchOutcome outcome = core::renameListedFiles(
            int(listing.entries.size()),
            [&](int i) { return listing.entries[std::size_t(i)].name; }, listing.folder, folder,
            {QStringLiteral("x"), {}, {}}, table);
        const QString shown = core::batchMessage(outcome).text;
        // The device as it stands when the message shows: what the loop
        // device has written to its file, read through the same cache.
        const QString work = QFileInfo(QFile::decodeName(root)).path();
        QTemporaryDir copies(work + QStringLiteral("/device-XXXXXX"));
        QVERIFY(copies.isValid());
        const QString copy = copies.filePath(QStringLiteral("copy.img"));
        QCOMPARE(runTool(QStringLiteral("cp"),
                         {QStringLiteral("--sparse=always"), QFile::decodeName(image), copy}),
                 0);
        QCOMPARE(shown, stops ? failedText(QStringLiteral("photo 100.jpg"),
                                           QStringLiteral("xphoto 100.jpg"),
                                           platform::errorText(EEXIST), renamed)
                              : QStringLiteral(u"もう、終わったヨ!!"));

        const QByteArray point = QFile::encodeName(copies.filePath(QStringLiteral("mounted")));
        QVERIFY(::mkdir(point.constData(), 0755) == 0);
        struct Unmount {
            QByteArray point;
            bool mounted = false;
            ~Unmount()
            {
                if (mounted)
                    ::umount2(point.constData(), MNT_DETACH);
            }
        } unmount{point};
        // A copy of a mounted xfs bears the same identity as the original,
        // which that driver refuses without being told.
        const bool ntfs = drive == QLatin1String("ntfs-3g");
        QString options = QStringLiteral("loop");
        if (drive == QLatin1String("xfs"))
            options += QStringLiteral(",nouuid");
        QCOMPARE(runTool(ntfs ? QStringLiteral("ntfs-3g") : QStringLiteral("mount"),
                         ntfs ? QStringList{copy, QFile::decodeName(point)}
                              : QStringList{QStringLiteral("-t"), drive, QStringLiteral("-o"),
                                            options, copy, QFile::decodeName(point)}),
                 0);
        unmount.mounted = true;
        const QByteArray onDevice = point + '/' + case_;
        const QStringList found = namesIn(onDevice);
        int newNames = 0;
        for (const QString &name : found)
            newNames += name.startsWith(u'x') &&
                        readFile(onDevice + '/' + QFile::encodeName(name)) == name.mid(1).toUtf8();
        qInfo("OUTCOME\t%s\t%d of %d new names on the device", QTest::currentDataTag(), newNames,
              renamed);
        QCOMPARE(found, expected);
        QCOMPARE(newNames, renamed);
        QCOMPARE(::umount2(point.constData(), 0), 0);
        unmount.mounted = false;
        // The copy, its journal replayed by the mount, is whole.
        const QString checker = drive == QLatin1String("ext4")  ? QStringLiteral("e2fsck")
                                : drive == QLatin1String("xfs") ? QStringLiteral("xfs_repair")
                                : ntfs                          ? QStringLiteral("ntfsfix")
                                                                : QStringLiteral("btrfs");
        QStringList checkerArguments{QStringLiteral("-n"), copy};
        if (drive == QLatin1String("ext4"))
            checkerArguments.prepend(QStringLiteral("-f"));
        if (drive == QLatin1String("btrfs"))
            checkerArguments = {QStringLiteral("check"), QStringLiteral("--readonly"), copy};
        QCOMPARE(runTool(checker, checkerArguments), 0);
    }

    // A drive unmounted lazily after its files were listed, with same-named
    // files beneath its mount point: those were never listed and stay as
    // they are.
    void lazilyUnmountedDrive()
    {
        const QByteArray point = mounts().constFirst().path + "/lazy";
        QVERIFY(::mkdir(point.constData(), 0755) == 0);
        QFile beneath(QFile::decodeName(point + "/a.txt"));
        QVERIFY(beneath.open(QIODevice::WriteOnly) && beneath.write("beneath") == 7);
        beneath.close();
        QVERIFY(::mount("tmpfs", point.constData(), "tmpfs", 0, "size=1m") == 0);
        QFile onDrive(QFile::decodeName(point + "/a.txt"));
        QVERIFY(onDrive.open(QIODevice::WriteOnly) && onDrive.write("drive") == 5);
        onDrive.close();
        platform::FolderListing listing = platform::listFolder(point, platform::EntryKind::Files);
        QCOMPARE(int(listing.entries.size()), 1);
        QVERIFY(::umount2(point.constData(), MNT_DETACH) == 0);

        core::NameTable table;
        const BatchOutcome outcome = core::renameListedFiles(
            1, [&](int) { return listing.entries[0].name; }, listing.folder, point,
            {QStringLiteral("x"), {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::FolderChanged);
        QCOMPARE(namesIn(point), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(readFile(point + "/a.txt"), QByteArray("beneath"));
    }
};

QTEST_GUILESS_MAIN(FileSystemsTest)
#include "test_filesystems.moc"
