#include "platform/files/Drives.h"
#include "platform/files/FileSystem.h"
#include "platform/files/NativeName.h"
#include "platform/widgets/DisplayLabel.h"
#include "platform/widgets/FileList.h"

#include "TestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include <cerrno>
#include <clocale>
#include <map>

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
    // The order a user sees depends on the locale: accents sort with their
    // letter in English and Japanese, and Japanese sorts kanji by reading
    // (亜 "a" before 一 "ichi"), where other locales keep the code order. In
    // every locale the case is ignored, and names equal but for case keep
    // byte order. The rows set the locale the program's collator follows;
    // the row "environment" takes it from LC_ALL, as the program does, and
    // CTest runs it under each of these locales.
    void sortFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << QStringLiteral("C");
        QTest::newRow("en_US") << QStringLiteral("en_US");
        QTest::newRow("ja_JP") << QStringLiteral("ja_JP");
        QTest::newRow("environment") << QString();
    }
    void sortFollowsTheLocale()
    {
        QFETCH(QString, locale);
        const std::map<QString, QList<QByteArray>> expected{
            {QStringLiteral("C"),
             {"A.txt", "a.txt", "b.txt", "cafz", "caf\xc3\xa9", "\xe4\xb8\x80", "\xe4\xba\x9c"}},
            {QStringLiteral("en_US"),
             {"A.txt", "a.txt", "b.txt", "caf\xc3\xa9", "cafz", "\xe4\xb8\x80", "\xe4\xba\x9c"}},
            {QStringLiteral("ja_JP"),
             {"A.txt", "a.txt", "b.txt", "caf\xc3\xa9", "cafz", "\xe4\xba\x9c", "\xe4\xb8\x80"}},
        };
        if (locale.isEmpty()) {
            // The environment's locale must be installed, as on a user's desktop.
            QByteArray wanted = qgetenv("LC_ALL");
            for (const char *next : {"LC_COLLATE", "LANG"})
                wanted = wanted.isEmpty() ? qgetenv(next) : wanted;
            if (!wanted.isEmpty())
                QVERIFY2(std::setlocale(LC_COLLATE, nullptr) == wanted, wanted.constData());
            locale = QLocale::system().name();
            if (expected.count(locale) == 0)
                MIMOZA_SKIP("no order written out for this locale");
        } else {
            QLocale::setDefault(QLocale(locale));
        }
        struct RestoreLocale {
            ~RestoreLocale() { QLocale::setDefault(QLocale::system()); }
        } restore;
        QVERIFY2(expected.count(locale) == 1, qPrintable(locale));

        TempFolder dir;
        const QList<QByteArray> &order = expected.at(locale);
        for (auto it = order.crbegin(); it != order.crend(); ++it)
            dir.make(*it);
        QCOMPARE(names(platform::listFolder(dir.path(), platform::EntryKind::Files).entries),
                 order);
    }

    // A path too long for its display is cut in the middle with "…", so that
    // its start and its last folder stay in view, and shows whole in its tool
    // tip; a path that fits is drawn as it is, with no tool tip.
    void displayLabelCutsInTheMiddle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << QStringLiteral(u"/home/花子/写真") << false;
        QTest::newRow("too long") << QStringLiteral(u"/home/花子/") + QString(60, u'x') +
                                         QStringLiteral(u"/写真")
                                  << true;
    }
    void displayLabelCutsInTheMiddle()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());

        const auto setUp = [](QLabel &label, const QString &shown) {
            label.setFrameStyle(QFrame::Box | QFrame::Plain);
            label.setTextFormat(Qt::PlainText);
            label.setFont(QFont(QStringLiteral("IPAPGothic"), 12));
            label.setFixedSize(240, 25);
            label.setText(shown);
        };
        platform::DisplayLabel display;
        setUp(display, text);
        QCOMPARE(display.text(), text);

        // What the display draws is what a plain label draws for the expected text.
        const int room = display.contentsRect().width();
        const QString middle = display.fontMetrics().elidedText(text, Qt::ElideMiddle, room);
        QCOMPARE(middle != text, cut);
        if (cut) {
            QVERIFY(middle.startsWith(QStringLiteral(u"/home/花子/x")));
            QVERIFY(middle.endsWith(QStringLiteral(u"x/写真")));
            QVERIFY(middle.contains(u'…'));
        }
        // The display's box with a given text written in it, as a label
        // writes its text.
        const auto drawnWith = [&](const QString &shown) {
            QLabel box;
            setUp(box, QString());
            QPixmap image = box.grab();
            QPainter painter(&image);
            painter.setFont(box.font());
            box.style()->drawItemText(&painter, box.contentsRect(), int(box.alignment()),
                                      box.palette(), true, shown, box.foregroundRole());
            return image.toImage();
        };
        const QImage shown = display.grab().toImage();
        if (cut) {
            QCOMPARE(shown, drawnWith(middle));
            QVERIFY(shown !=
                    drawnWith(display.fontMetrics().elidedText(text, Qt::ElideRight, room)));
        } else {
            QLabel plain;
            setUp(plain, text);
            QCOMPARE(shown, plain.grab().toImage());
        }

        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        const QPoint at = display.rect().center();
        QHelpEvent help(QEvent::ToolTip, at, display.mapToGlobal(at));
        QApplication::sendEvent(&display, &help);
        QCOMPARE(QToolTip::isVisible(), cut);
        if (cut)
            QCOMPARE(QToolTip::text(), text);
    }
};

QTEST_MAIN(PlatformTest)
#include "test_platform.moc"
