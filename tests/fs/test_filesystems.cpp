// One table of rename cases, run on every file system that the driver script
// (run_filesystems.sh) has mounted. FS_MOUNTS names them:
// "name|mount point|type as the system names it;...".
#include "core/BatchRename.h"
#include "platform/files/ErrorText.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/Listing.h"
#include "platform/files/Rename.h"
#include "platform/files/SystemCalls.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using core::BatchOutcome;

namespace {

// The name whose rename another program interferes with, if any.
QByteArray savedOverName;

// Between the link and the unlink, an editor saves over the old name by
// writing a temporary file and renaming it over the original.
void saveOverOldName(int fd, const char *oldName, const char *)
{
    if (savedOverName != oldName)
        return;
    const int file = ::openat(fd, "save.tmp", O_WRONLY | O_CREAT | O_EXCL, 0644);
    [[maybe_unused]] const auto n = ::write(file, "new save", 8);
    ::close(file);
    ::renameat(fd, "save.tmp", fd, oldName);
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
    // fusefat loses a folder's files when it is renamed, and gives a folder
    // made anew the number of the one deleted before it: the swap is not seen
    // there, and it is every rename's refusal that keeps the files.
    bool emptiesMovedFolder;
};

QList<Mount> mounts()
{
    QList<Mount> out;
    const QStringList entries = qEnvironmentVariable("FS_MOUNTS").split(u';', Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QStringList f = entry.split(u'|');
        if (f.size() != 3)
            continue;
        const QString &name = f[0];
        const bool fat = name == QLatin1String("fusefat") || name == QLatin1String("exfat-fuse");
        out.append({name, QFile::encodeName(f[1]), f[2], fat, name == QLatin1String("ntfs-3g"),
                    fat || name.startsWith(QLatin1String("ntfs-3g")) ||
                        name == QLatin1String("bindfs") || name == QLatin1String("sshfs"),
                    name == QLatin1String("exfat-fuse"), name == QLatin1String("fusefat")});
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

QString failedText(const QString &name, const QString &newName, const QString &reason, int renamed)
{
    return QStringLiteral(u"「%1」を「%2」に変換できませんでした。\n理由: %3\n"
                          u"それまでに%4個のファイルを変換しました。残りのファイルは変換して"
                          u"いません。")
        .arg(name, newName, reason)
        .arg(renamed);
}

QString refusal(const QString &type)
{
    return QStringLiteral(u"このドライブの形式（%1）では、ほかのファイルを置き換えるおそれ"
                          u"なしに名前を変えることができません。ファイルを別の形式のドライブ"
                          u"にコピーしてから変換するか、このドライブをカーネル標準のドライバー"
                          u"でマウントし直してください。")
        .arg(type);
}

} // namespace

class FileSystemsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (mounts().isEmpty())
            QSKIP("FS_MOUNTS names no mounted file system: run tests/fs/run_filesystems.sh");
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

        const QString finished = QStringLiteral(u"もう、終わったヨ!!");
        const QStringList untouched{QStringLiteral("a.txt=1"), QStringLiteral("b.txt=2"),
                                    QStringLiteral("c.txt=3")};
        const QString longPrefix(300, u'n');
        for (const Mount &m : mounts()) {
            auto row = [&](const char *fsCase, const QByteArray &prefix, const QString &message,
                           const QStringList &after, bool force = false) {
                QTest::addRow("%s: %s", qPrintable(m.name), fsCase)
                    << m.path << QString::fromLatin1(fsCase) << prefix << message << after << force
                    << !m.emptiesMovedFolder;
            };
            auto refusedWith = [&](const QByteArray &prefix) {
                return failedText(QStringLiteral("a.txt"),
                                  QString::fromUtf8(prefix) + QStringLiteral("a.txt"),
                                  refusal(m.type), 0);
            };

            row("batch renamed", "x", m.noSafeRename ? refusedWith("x") : finished,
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
                m.emptiesMovedFolder
                    ? refusedWith("x")
                    : QStringLiteral(u"フォルダー「%1」は、ファイルを表示した後で移動されたか、"
                                     u"置き換えられました。ファイルは一つも変換していません。\n"
                                     u"フォルダーを開き直してください。")
                          .arg(QFile::decodeName(m.path) +
                               QStringLiteral("/folder swapped after listing")),
                {QStringLiteral("a.txt=other"), QStringLiteral("b.txt=other"),
                 QStringLiteral("c.txt=other")});
            row("old name saved over between link and unlink", "x",
                m.noSafeRename ? refusedWith("x")
                               : failedText(QStringLiteral("b.txt"), QStringLiteral("xb.txt"),
                                            platform::renameFailureText(
                                                {platform::FsFailure::ChangedMeanwhile, 0, {}}),
                                            1),
                m.noSafeRename ? untouched
                               : QStringList{QStringLiteral("b.txt=new save"),
                                             QStringLiteral("c.txt=3"), QStringLiteral("xa.txt=1")},
                !m.linkWay);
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

        const QByteArray folder = root + '/' + fsCase.toUtf8();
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

        if (fsCase == QLatin1String("taken name"))
            make(folder + "/xb.txt", "taken");
        if (fsCase == QLatin1String("folder swapped after listing") && moveFolder) {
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
        if (fsCase.startsWith(QLatin1String("old name saved over"))) {
            savedOverName = "b.txt";
            platform::systemCalls().afterLink = saveOverOldName;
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
        for (const QString &name : namesIn(folder))
            found.append(name + u'=' +
                         QString::fromUtf8(readFile(folder + '/' + QFile::encodeName(name))));
        // The measured outcome, for the README's table.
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
        if (fsCase == QLatin1String("folder swapped after listing") && moveFolder)
            QCOMPARE(namesIn(folder + ".old"),
                     (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                  QStringLiteral("c.txt")}));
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
