#include "core/BatchRename.h"
#include "core/RenameSettings.h"

#include "TestSupport.h"

#include <QTest>

#include <cerrno>

using core::BatchOutcome;
using core::RenameSettings;

Q_DECLARE_METATYPE(RenameSettings)

class CoreTest : public QObject {
    Q_OBJECT

    static QList<QByteArray> names(int n)
    {
        QList<QByteArray> out;
        for (int i = 0; i < n; ++i)
            out.append(QByteArray("f") + QByteArray::number(i).rightJustified(3, '0') + ".txt");
        return out;
    }

    static BatchOutcome run(const QList<QByteArray> &listed, const QByteArray &folder,
                            const RenameSettings &settings, core::NameTable &table)
    {
        return core::renameListedFiles(
            int(listed.size()), [&](int i) { return listed.at(i); }, folder, settings, table);
    }

private Q_SLOTS:
    void preview_data()
    {
        QTest::addColumn<RenameSettings>("settings");
        QTest::addColumn<QString>("preview");
        QTest::newRow("all empty") << RenameSettings{} << QStringLiteral(u"\\***");
        QTest::newRow("letter and digit")
            << RenameSettings{{}, QStringLiteral("C"), QStringLiteral("2")}
            << QStringLiteral(u"\\C2***");
        QTest::newRow("all three")
            << RenameSettings{QStringLiteral("ab"), QStringLiteral("C"), QStringLiteral("2")}
            << QStringLiteral(u"\\abC2***");
        QTest::newRow("name keeps blanks and backslash")
            << RenameSettings{QStringLiteral(u" a\\b "), {}, QStringLiteral("9")}
            << QStringLiteral(u"\\ a\\b 9***");
        QTest::newRow("japanese name")
            << RenameSettings{QStringLiteral(u"写真　"), QStringLiteral("J"), {}}
            << QStringLiteral(u"\\写真　J***");
    }
    void preview()
    {
        QFETCH(RenameSettings, settings);
        QFETCH(QString, preview);
        QCOMPARE(core::BuildPreview(settings), preview);
    }

    void optionValues()
    {
        // Letters A-J then PASS, digits 0-9 then PASS; each sets only its own field.
        const QString letters = QStringLiteral("ABCDEFGHIJ");
        const QString digits = QStringLiteral("0123456789");
        for (int n = 1; n <= core::OptionCount; ++n) {
            RenameSettings s{QStringLiteral("x"), QStringLiteral("Q"), QStringLiteral("Q")};
            core::applyOption(s, core::optionChoice(n));
            const QString expected = n <= 10                ? QString(letters[n - 1])
                                     : (n >= 12 && n <= 21) ? QString(digits[n - 12])
                                                            : QString();
            const bool letter = n <= 11;
            QCOMPARE(letter ? s.LetterCode : s.DigitCode, expected);
            QCOMPARE(letter ? s.DigitCode : s.LetterCode, QStringLiteral("Q"));
            QCOMPARE(s.NameText, QStringLiteral("x"));
        }
    }

    void renamesInListOrder_data()
    {
        QTest::addColumn<RenameSettings>("settings");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("name, letter, digit")
            << RenameSettings{QStringLiteral("x"), QStringLiteral("B"), QStringLiteral("3")}
            << QByteArray("xB3");
        QTest::newRow("both PASS")
            << RenameSettings{QStringLiteral("x"), {}, {}} << QByteArray("x");
        QTest::newRow("backslash is an ordinary character")
            << RenameSettings{QStringLiteral(u"a\\"), {}, {}} << QByteArray("a\\");
        QTest::newRow("japanese") << RenameSettings{QStringLiteral(u"旅行"),
                                                    {},
                                                    QStringLiteral("1")}
                                  << QByteArray("\xe6\x97\x85\xe8\xa1\x8c"
                                                "1");
    }
    void renamesInListOrder()
    {
        QFETCH(RenameSettings, settings);
        QFETCH(QByteArray, prefix);
        TempFolder dir;
        dir.make("a.txt");
        dir.make("b.txt");
        core::NameTable table;
        QList<QByteArray> order;
        const BatchOutcome outcome = core::renameListedFiles(
            2, [](int i) { return i == 0 ? QByteArray("a.txt") : QByteArray("b.txt"); }, dir.path(),
            settings, table,
            [&](const QByteArray &from, const QByteArray &to) {
                order.append(from);
                return platform::renameNoReplace(from, to);
            });
        QCOMPARE(outcome.kind, BatchOutcome::Finished);
        QCOMPARE(outcome.renamed, 2);
        QCOMPARE(order, (QList<QByteArray>{dir.file("a.txt"), dir.file("b.txt")}));
        QCOMPARE(dir.contents(prefix + "a.txt"), QByteArray("a.txt"));
        QCOMPARE(dir.contents(prefix + "b.txt"), QByteArray("b.txt"));
        QVERIFY(!dir.exists("a.txt"));
        QCOMPARE(table[0], QByteArray("a.txt"));
        QCOMPARE(core::batchMessage(outcome).text, QStringLiteral(u"もう、終わったヨ!!"));
        QCOMPARE(core::batchMessage(outcome).icon, platform::MessageIcon::Exclamation);
        QCOMPARE(core::batchMessage(outcome).title, QStringLiteral(u"お知らせ"));
    }

    void tableLimit_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("renamed");
        QTest::newRow("empty folder") << 0 << 0;
        QTest::newRow("201 fill the table") << 201 << 201;
        QTest::newRow("202 rename nothing") << 202 << 0;
    }
    void tableLimit()
    {
        QFETCH(int, count);
        QFETCH(int, renamed);
        TempFolder dir;
        const QList<QByteArray> listed = names(count);
        for (const QByteArray &name : listed)
            dir.make(name);
        core::NameTable table;
        const BatchOutcome outcome = run(listed, dir.path(), {QStringLiteral("p"), {}, {}}, table);
        QCOMPARE(outcome.renamed, renamed);
        QCOMPARE(outcome.kind, count > 201 ? BatchOutcome::TooManyFiles : BatchOutcome::Finished);
        for (const QByteArray &name : listed)
            QCOMPARE(dir.exists("p" + name), count <= 201);
        if (count > 201) {
            const QString text = core::batchMessage(outcome).text;
            QVERIFY(text.contains(QStringLiteral("201")));
            QVERIFY(text.contains(QStringLiteral("202")));
            QVERIFY(text.contains(QStringLiteral(u"一つも変換していません")));
        }
    }

    void secondRunFailsAtFirstFile()
    {
        TempFolder dir;
        dir.make("a.txt");
        dir.make("b.txt");
        const QList<QByteArray> listed{"a.txt", "b.txt"};
        core::NameTable table;
        const RenameSettings settings{QStringLiteral("x"), {}, {}};
        QCOMPARE(run(listed, dir.path(), settings, table).kind, BatchOutcome::Finished);
        const BatchOutcome again = run(listed, dir.path(), settings, table);
        QCOMPARE(again.kind, BatchOutcome::Failed);
        QCOMPARE(again.renamed, 0);
        QCOMPARE(again.failedName, QByteArray("a.txt"));
        QCOMPARE(again.error, ENOENT);
        QVERIFY(dir.exists("xa.txt") && dir.exists("xb.txt") && !dir.exists("xxa.txt"));
        const platform::Message message = core::batchMessage(again);
        QCOMPARE(message.icon, platform::MessageIcon::Stop);
        QVERIFY(message.text.contains(QStringLiteral(u"「a.txt」")));
        QVERIFY(message.text.contains(QStringLiteral(u"0個")));
    }

    void takenNameIsNeverReplaced()
    {
        TempFolder dir;
        dir.make("a.txt");
        dir.make("b.txt");
        dir.make("xb.txt", "already here");
        core::NameTable table;
        const BatchOutcome outcome =
            run({"a.txt", "b.txt", "c.txt"}, dir.path(), {QStringLiteral("x"), {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::Failed);
        QCOMPARE(outcome.renamed, 1);
        QCOMPARE(outcome.error, EEXIST);
        QCOMPARE(dir.contents("xa.txt"), QByteArray("a.txt"));
        QCOMPARE(dir.contents("b.txt"), QByteArray("b.txt"));
        QCOMPARE(dir.contents("xb.txt"), QByteArray("already here"));
        const QString text = core::batchMessage(outcome).text;
        QVERIFY(text.contains(QStringLiteral(u"新しい名前のファイルがもうあります")));
        QVERIFY(text.contains(QStringLiteral(u"1個")));
    }

    void nameBytesKeptExactly()
    {
        TempFolder dir;
        const QByteArray latin1("caf\xe9.txt"); // not valid UTF-8
        dir.make(latin1);
        core::NameTable table;
        const BatchOutcome outcome =
            run({latin1}, dir.path(), {QStringLiteral(u"é"), {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::Finished);
        QCOMPARE(dir.contents(QByteArray("\xc3\xa9") + latin1), latin1);
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("slash would move the file")
            << QStringLiteral("sub/") << 0 << QStringLiteral(u"「/」は使えません");
        QTest::newRow("NUL would cut the name")
            << QString(QChar(0)) << 0 << QStringLiteral(u"「/」は使えません");
        QTest::newRow("name too long")
            << QString(300, u'n') << int(ENAMETOOLONG) << QStringLiteral(u"長すぎます");
    }
    void refusedNames()
    {
        QFETCH(QString, prefix);
        QFETCH(int, error);
        QFETCH(QString, reason);
        TempFolder dir;
        dir.make("a.txt");
        QVERIFY(::mkdir(dir.file("sub").constData(), 0755) == 0);
        core::NameTable table;
        const BatchOutcome outcome = run({"a.txt"}, dir.path(), {prefix, {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::Failed);
        QCOMPARE(outcome.error, error);
        QCOMPARE(dir.contents("a.txt"), QByteArray("a.txt"));
        QVERIFY(!dir.exists("sub/a.txt"));
        QVERIFY(core::batchMessage(outcome).text.contains(reason));
    }

    void emptyPrefixTouchesNothing()
    {
        TempFolder dir;
        dir.make("a.txt");
        core::NameTable table;
        int calls = 0;
        const BatchOutcome outcome = core::renameListedFiles(
            1, [](int) { return QByteArray("a.txt"); }, dir.path(), {}, table,
            [&](const QByteArray &, const QByteArray &) {
                ++calls;
                return platform::FsResult{EEXIST};
            });
        QCOMPARE(outcome.kind, BatchOutcome::Finished);
        QCOMPARE(outcome.renamed, 1);
        QCOMPARE(calls, 0);
    }

    void noFolderRenamesNothing()
    {
        core::NameTable table;
        int calls = 0;
        const BatchOutcome outcome = core::renameListedFiles(
            1, [](int) { return QByteArray("a.txt"); }, QByteArray(), {QStringLiteral("x"), {}, {}},
            table,
            [&](const QByteArray &, const QByteArray &) {
                ++calls;
                return platform::FsResult{};
            });
        QCOMPARE(outcome.kind, BatchOutcome::NoFolder);
        QCOMPARE(calls, 0);
        QVERIFY(core::batchMessage(outcome).text.contains(QStringLiteral(u"フォルダーを選んで")));
    }

    void pathsUseSlash()
    {
        const RenameSettings s{QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("0")};
        QCOMPARE(core::BuildNewName("/data", s, "a.txt"), QByteArray("/data/xA0a.txt"));
        QCOMPARE(core::buildOldName("/data", "a.txt"), QByteArray("/data/a.txt"));
    }
};

QTEST_GUILESS_MAIN(CoreTest)
#include "test_core.moc"
