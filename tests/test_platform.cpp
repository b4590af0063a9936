#include "platform/files/Drives.h"
#include "platform/files/FileSystem.h"
#include "platform/files/NativeName.h"
#include "platform/widgets/FileList.h"

#include "TestSupport.h"

#include <QTest>

#include <cerrno>

class PlatformTest : public QObject {
    Q_OBJECT

    static QList<QByteArray> names(const std::vector<platform::FolderEntry> &entries)
    {
        QList<QByteArray> out;
        for (const auto &e : entries)
            out.append(e.name);
        return out;
    }

private Q_SLOTS:
    void renameNeverReplaces_data()
    {
        QTest::addColumn<bool>("byLink");
        QTest::newRow("atomic call") << false;
        QTest::newRow("link then unlink") << true;
    }
    void renameNeverReplaces()
    {
        QFETCH(bool, byLink);
        const auto rename = byLink ? platform::renameByLink : platform::renameNoReplace;
        TempFolder dir;
        dir.make("a");
        dir.make("b");
        QCOMPARE(rename(dir.file("a"), dir.file("c")).error, 0);
        QVERIFY(!dir.exists("a"));
        QCOMPARE(dir.contents("c"), QByteArray("a"));
        QCOMPARE(rename(dir.file("c"), dir.file("b")).error, EEXIST);
        QCOMPARE(dir.contents("b"), QByteArray("b"));
        QCOMPARE(dir.contents("c"), QByteArray("a"));
        QCOMPARE(rename(dir.file("missing"), dir.file("d")).error, ENOENT);
        QVERIFY(!dir.exists("d"));
    }

    void listsVisibleFilesByName()
    {
        TempFolder dir;
        for (const char *name : {"b.txt", "A.txt", "a.txt", "C.txt", ".hidden", "caf\xe9"})
            dir.make(name);
        QVERIFY(::mkdir(dir.file("folder").constData(), 0755) == 0);
        QVERIFY(::mkdir(dir.file(".dotfolder").constData(), 0755) == 0);
        QVERIFY(::symlink("b.txt", dir.file("link-to-file").constData()) == 0);
        QVERIFY(::symlink("folder", dir.file("link-to-folder").constData()) == 0);
        QVERIFY(::symlink("nowhere", dir.file("dangling").constData()) == 0);

        const auto files = platform::listFolder(dir.path(), platform::EntryKind::Files);
        QCOMPARE(files.error, 0);
        // Case-insensitive; equal names in byte order; invalid UTF-8 kept as it is.
        QCOMPARE(names(files.entries), (QList<QByteArray>{"A.txt", "a.txt", "b.txt", "C.txt",
                                                          "caf\xe9", "link-to-file"}));
        QCOMPARE(files.entries[4].display, QStringLiteral(u"caf\uFFFD"));

        const auto folders = platform::listFolder(dir.path(), platform::EntryKind::Folders);
        QCOMPARE(names(folders.entries), (QList<QByteArray>{"folder", "link-to-folder"}));

        QCOMPARE(platform::listFolder(dir.file("nope"), platform::EntryKind::Files).error, ENOENT);
    }

    void fileListStopsAt32767()
    {
        TempFolder dir;
        for (int i = 0; i < 32768; ++i)
            dir.make(QByteArray("f") + QByteArray::number(i).rightJustified(5, '0'), "");
        platform::FileList list;
        QCOMPARE(list.setPath(dir.path() + "/"), 0);
        QCOMPARE(list.count(), qint16(32767));
        QCOMPARE(list.entry(0), QByteArray("f00000"));
        QCOMPARE(list.entry(32766), QByteArray("f32766"));
        QCOMPARE(list.path(), dir.path()); // no trailing "/"
    }

    void paths_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("normalized");
        QTest::addColumn<QByteArray>("parent");
        QTest::newRow("root") << QByteArray("/") << QByteArray("/") << QByteArray("/");
        QTest::newRow("trailing slashes")
            << QByteArray("/a/b//") << QByteArray("/a/b") << QByteArray("/a");
        QTest::newRow("doubled") << QByteArray("//a//b") << QByteArray("/a/b") << QByteArray("/a");
        QTest::newRow("top folder") << QByteArray("/a") << QByteArray("/a") << QByteArray("/");
    }
    void paths()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, normalized);
        QFETCH(QByteArray, parent);
        QCOMPARE(platform::normalizedPath(path), normalized);
        QCOMPARE(platform::parentPath(normalized), parent);
    }

    void driveHoldingTakesLongestMount()
    {
        const QList<platform::Drive> drives{{QStringLiteral("/"), {}},
                                            {QStringLiteral("/home"), {}},
                                            {QStringLiteral("/home/u/usb"), {}}};
        QCOMPARE(platform::driveHolding(drives, "/home/u/x"), QStringLiteral("/home"));
        QCOMPARE(platform::driveHolding(drives, "/home/u/usb"), QStringLiteral("/home/u/usb"));
        QCOMPARE(platform::driveHolding(drives, "/home2/x"), QStringLiteral("/"));
        QCOMPARE(platform::driveHolding(drives, "/home/u/usb2"), QStringLiteral("/home"));
    }

    void systemDrivesHoldNoPseudoFileSystems()
    {
        const QList<platform::Drive> drives = platform::SystemDrives().drives();
        QVERIFY(std::any_of(drives.cbegin(), drives.cend(),
                            [](const platform::Drive &d) { return d.path == QLatin1String("/"); }));
        for (const platform::Drive &d : drives)
            QVERIFY2(!d.path.startsWith(QLatin1String("/proc")) &&
                         !d.path.startsWith(QLatin1String("/sys")) &&
                         d.path != QLatin1String("/dev"),
                     qPrintable(d.path));
    }
};

QTEST_MAIN(PlatformTest)
#include "test_platform.moc"
