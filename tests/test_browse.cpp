// Drive and folder changes through the real window and its real lists, with
// drives of the test's making: a drive is ready when its mount point is a
// folder that can be opened, and not ready once that folder is gone.
#include "platform/widgets/DriveList.h"
#include "platform/widgets/FileList.h"
#include "platform/widgets/FolderList.h"

#include "WindowFixture.h"

#include <QLabel>
#include <QTest>

class BrowseTest : public QObject, WindowFixture {
    Q_OBJECT

    QString drivePath(const char *name) const { return QFile::decodeName(m_root->file(name)); }
    platform::DriveList *drive1() const
    {
        return control<platform::DriveList>(QStringLiteral("Drive1"));
    }
    platform::FolderList *dir1() const
    {
        return control<platform::FolderList>(QStringLiteral("Dir1"));
    }
    platform::FileList *file1() const
    {
        return control<platform::FileList>(QStringLiteral("File1"));
    }
    QString label(const char *name) const
    {
        return control<QLabel>(QString::fromLatin1(name))->text();
    }

    // The user picks a drive from the list.
    void choose(const char *name)
    {
        drive1()->setCurrentIndex(drive1()->findData(drivePath(name)));
    }
    void removeDrive(const char *name) { QVERIFY(QDir(drivePath(name)).removeRecursively()); }

private Q_SLOTS:
    void init()
    {
        makeTree();
        for (const char *name : {"start", "ready", "gone", "gone2"})
            m_drives.list.append({drivePath(name), QString()});
        for (const char *name : {"start", "start/deep", "ready"})
            QVERIFY(::mkdir(m_root->file(name).constData(), 0755) == 0);
        m_root->make("start/deep/s1.txt");
        m_root->make("ready/r1.txt");
        m_root->make("ready/r2.txt");
        m_root->make("ready/.hidden");
    }
    void cleanup() { removeTree(); }

    void startsWithoutAnyChange()
    {
        startIn("start/deep");
        QCOMPARE(drive1()->drive(), drivePath("start"));
        QCOMPARE(m_form->browser().StartDrive(), drivePath("start"));
        QCOMPARE(dir1()->path(), m_root->file("start/deep"));
        QCOMPARE(file1()->count(), qint16(1));
        QVERIFY(m_form->browser().FolderPath().isEmpty());
        QCOMPARE(m_form->browser().FileCount(), qint16(0));
        QVERIFY(label("Label1").isEmpty() && label("Label2").isEmpty());
        QVERIFY(m_desktop.events.isEmpty());
    }

    void readyDriveIsFollowed()
    {
        startIn("start/deep");
        choose("ready");
        QCOMPARE(dir1()->path(), m_root->file("ready"));
        QCOMPARE(file1()->path(), m_root->file("ready"));
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("ready"));
        QCOMPARE(label("Label2"), drivePath("ready"));
        QCOMPARE(label("Label1"), QStringLiteral("2")); // the dot-file is not listed
        QCOMPARE(m_form->browser().FileCount(), qint16(2));
        QVERIFY(m_desktop.events.isEmpty());
    }

    void notReadyDriveReturnsToStartDrive()
    {
        startIn("start/deep");
        choose("ready");
        choose("gone");
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:ドライブエラー")}));
        QCOMPARE(m_desktop.boxes.at(0).text,
                 QStringLiteral(u"ディスクの準備みたいのが出来てまシェーン。"));
        QCOMPARE(m_desktop.boxes.at(0).icon, platform::MessageIcon::Stop);
        QCOMPARE(drive1()->drive(), drivePath("start"));
        // The start drive reopens at the folder last shown on it.
        QCOMPARE(dir1()->path(), m_root->file("start/deep"));
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("start/deep"));
        QCOMPARE(label("Label1"), QStringLiteral("1"));
    }

    void notReadyDriveWithStartDriveGoneToo()
    {
        startIn("start/deep");
        choose("ready");
        removeDrive("start");
        choose("gone");
        QCOMPARE(m_desktop.events.count(QStringLiteral("beep")), 2);
        QCOMPARE(m_desktop.boxes.size(), 2);
        QCOMPARE(m_desktop.boxes.at(0).text, m_desktop.boxes.at(1).text);
        QCOMPARE(drive1()->drive(), drivePath("start"));
        // Everything else stays on the last folder that was followed.
        QCOMPARE(dir1()->path(), m_root->file("ready"));
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("ready"));
        QCOMPARE(label("Label1"), QStringLiteral("2"));
    }

    void startDriveChosenAfterItWentAway()
    {
        startIn("start/deep");
        choose("ready");
        removeDrive("start");
        choose("start");
        QCOMPARE(m_desktop.boxes.size(), 1);
        QCOMPARE(drive1()->drive(), drivePath("start"));
        QCOMPARE(dir1()->path(), m_root->file("ready"));
        QCOMPARE(file1()->path(), m_root->file("ready"));
    }

    void sameDriveAgainDoesNothing()
    {
        startIn("start/deep");
        choose("start");
        drive1()->setDrive(drivePath("start"));
        QVERIFY(m_desktop.events.isEmpty());
        QVERIFY(m_form->browser().FolderPath().isEmpty());
    }

    void driveListIsRereadWhenOpened()
    {
        startIn("start/deep");
        m_drives.list.append({drivePath("late"), QString()});
        m_drives.list.removeIf(
            [&](const platform::Drive &d) { return d.path == drivePath("start"); });
        drive1()->showPopup();
        drive1()->hidePopup();
        QVERIFY(drive1()->findData(drivePath("late")) >= 0);
        // The selected drive stays, even though it is no longer mounted.
        QCOMPARE(drive1()->drive(), drivePath("start"));
        QVERIFY(m_desktop.events.isEmpty());
    }

    void openingSubfolderFollowsIt()
    {
        startIn("start");
        QTreeWidgetItem *deep = dir1()->currentItem()->child(0);
        QCOMPARE(deep->text(0), QStringLiteral("deep"));
        Q_EMIT dir1()->itemActivated(deep, 0);
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("start/deep"));
        QCOMPARE(label("Label1"), QStringLiteral("1"));
        // A folder that went away since it was listed is reported, and nothing moves.
        Q_EMIT dir1()->itemActivated(dir1()->topLevelItem(0), 0); // "/" opens fine
        QCOMPARE(dir1()->path(), QByteArray("/"));
        QCOMPARE(m_form->browser().FolderPath(), QByteArray("/"));
    }

    void vanishedFolderIsReported()
    {
        startIn("start");
        QTreeWidgetItem *deep = dir1()->currentItem()->child(0);
        QVERIFY(QDir(drivePath("start/deep")).removeRecursively());
        Q_EMIT dir1()->itemActivated(deep, 0);
        QCOMPARE(m_desktop.boxes.size(), 1);
        QCOMPARE(m_desktop.boxes.at(0).title, QStringLiteral(u"フォルダーエラー"));
        QCOMPARE(dir1()->path(), m_root->file("start"));
        QVERIFY(m_form->browser().FolderPath().isEmpty());
    }
};

QTEST_MAIN(BrowseTest)
#include "test_browse.moc"
