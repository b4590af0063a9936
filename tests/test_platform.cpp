#include "platform/files/Drives.h"
#include "platform/files/FileSystem.h"
#include "platform/files/NativeName.h"
#include "platform/files/TimedCall.h"
#include "platform/widgets/FileList.h"

#include "TestSupport.h"

#include <QTest>

#include <cerrno>
#include <future>
#include <thread>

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

    // A small mount table in the kernel's format, read by libmount; "@" stands
    // for a temporary folder that holds the fake devices, udev's label links
    // and a libblkid cache file.
    void drivesFromMountTable_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArrayList>("drives"); // path, or path|volume name
        QTest::newRow("a desktop")
            << QByteArray("21 1 0:20 / /proc rw - proc proc rw\n"
                          "22 1 0:21 / /sys rw - sysfs sysfs rw\n"
                          "23 22 0:22 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
                          "24 1 0:6 / /dev rw - devtmpfs udev rw\n"
                          "25 24 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
                          "26 1 0:24 / /run rw - tmpfs tmpfs rw\n"
                          "27 1 8:1 / / rw - ext4 @/dev/sda1 rw\n"
                          "28 27 8:2 / /home rw - ext4 @/dev/sda2 rw\n"
                          "29 28 0:40 / /home/u/remote rw - fuse.sshfs u@host: rw\n"
                          "30 27 8:17 / /media/u/USB\\040STICK rw - vfat @/dev/sdb1 rw\n"
                          "31 27 8:33 / /mnt/backup rw - ext4 @/dev/sdc1 rw\n"
                          "32 27 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
                          "33 27 0:41 / /mnt/share rw - nfs4 server:/export rw\n"
                          "34 27 0:42 / /tmp rw - tmpfs tmpfs rw\n"
                          "35 26 0:43 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                          "36 27 0:44 / /media/sf_share rw - vboxsf share rw\n"
                          "37 28 0:45 / /home/u/Private rw - fuse.encfs encfs rw\n"
                          "38 27 0:46 / /mnt/bound rw - fuse /srv/photos rw\n")
            << QByteArrayList{"/",
                              "/home",
                              "/home/u/Private",
                              "/home/u/remote",
                              "/media/sf_share",
                              "/media/u/USB STICK|USB STICK",
                              "/mnt/backup|Backup",
                              "/mnt/bound",
                              "/mnt/share"};
        QTest::newRow("a folder mounted twice")
            << QByteArray("27 1 8:1 / / rw - ext4 @/dev/sda1 rw\n"
                          "30 27 8:17 / /mnt/backup rw - vfat @/dev/sdb1 rw\n"
                          "31 30 8:33 / /mnt/backup rw - ext4 @/dev/sdc1 rw\n"
                          "40 27 0:26 / /dev/pts rw - devpts devpts rw\n"
                          "41 40 0:27 / /dev/pts rw - devpts devpts rw\n")
            << QByteArrayList{"/", "/mnt/backup|Backup"};
        QTest::newRow("no root in the table")
            << QByteArray("21 1 0:20 / /proc rw - proc proc rw\n"
                          "30 1 8:17 / /data rw - xfs @/dev/sdd1 rw\n")
            << QByteArrayList{"/", "/data"};
        QTest::newRow("no table") << QByteArray() << QByteArrayList{"/"};
    }
    void drivesFromMountTable()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArrayList, drives);
        TempFolder dir;
        QVERIFY(::mkdir(dir.file("by-label").constData(), 0755) == 0);
        QVERIFY(::mkdir(dir.file("dev").constData(), 0755) == 0);
        for (const char *device : {"dev/sda1", "dev/sda2", "dev/sdb1", "dev/sdc1", "dev/sdd1"})
            dir.make(device); // libblkid keeps no entry for a device that is not there
        // udev escapes the blank of a label in its link's name.
        QVERIFY(::symlink("../dev/sdb1", dir.file("by-label/USB\\x20STICK").constData()) == 0);
        dir.make("blkid.tab", "<device DEVNO=\"0x0821\" TIME=\"1700000000.1\" LABEL=\"Backup\" "
                              "TYPE=\"ext4\">" +
                                  dir.file("dev/sdc1") + "</device>\n");
        const QByteArray tableFile = table.isEmpty() ? dir.file("missing") : dir.file("mountinfo");
        if (!table.isEmpty())
            dir.make("mountinfo", QByteArray(table).replace('@', dir.path()));

        const platform::VolumeLabels labels(dir.file("by-label"), dir.file("blkid.tab"));
        QByteArrayList got;
        for (const platform::Drive &d : platform::drivesFromMountTable(tableFile, labels))
            got.append((d.volumeName.isEmpty() ? d.path : d.path + u'|' + d.volumeName).toUtf8());
        QCOMPARE(got, drives);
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

    void timedCallGivesTheAnswer()
    {
        const auto answer = platform::callWithin(std::chrono::milliseconds(2000), [] {
            return std::make_unique<int>(7); // a result that can only be moved
        });
        QVERIFY(answer.has_value());
        QCOMPARE(**answer, 7);
    }

    // A call that blocks past the limit is given up; when it ends at last, its
    // answer is destroyed on its own thread and never reaches the caller.
    void timedCallDropsALateAnswer()
    {
        struct Late {
            std::shared_ptr<std::promise<std::thread::id>> destroyedOn;
            Late(std::shared_ptr<std::promise<std::thread::id>> p) : destroyedOn(std::move(p)) {}
            Late(Late &&other) noexcept = default;
            ~Late()
            {
                if (destroyedOn)
                    destroyedOn->set_value(std::this_thread::get_id());
            }
        };
        auto release = std::make_shared<std::promise<void>>();
        auto destroyed = std::make_shared<std::promise<std::thread::id>>();
        std::future<std::thread::id> destroyedOn = destroyed->get_future();
        const auto answer = platform::callWithin(
            std::chrono::milliseconds(50), [wait = release->get_future().share(), destroyed] {
                wait.wait(); // a drive that does not answer until released
                return Late(destroyed);
            });
        QVERIFY(!answer.has_value());
        release->set_value();
        QCOMPARE(destroyedOn.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        QVERIFY(destroyedOn.get() != std::this_thread::get_id());
    }
};

QTEST_MAIN(PlatformTest)
#include "test_platform.moc"
