// What a run does with the hidden names that an earlier run, cut short
// between moving an old name aside and removing it, left in the folder; and
// how it tells the user about those it keeps.
#include "core/AsideNotice.h"
#include "core/BatchRename.h"
#include "platform/files/ErrorText.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using core::BatchOutcome;

namespace {

// The fixtures a row can start from, besides the listed a.txt and b.txt.
enum class Left {
    SecondName,      // xa.txt, with a hidden second name (a run killed before the removal)
    OnlyName,        // a hidden name alone: its visible name deleted since
    LookAlikeCopy,   // a hidden file that looks like xa.txt but is another file
    DotFileSecond,   // a hidden second name of a dot-file, which no list shows either
    FolderUnderName, // a folder under a hidden name
    OtherForms,      // names close to the program's own, and not of it
    SeveralSecond,   // two hidden second names of one file and one of another
    CarriesName,     // a hidden name alone that carries the name c.txt (cut short before the link)
    CarriesTaken,    // the same, with c.txt taken by another file since
    CarriesSecond,   // a hidden name that carries c.txt, a second name of xc.txt
};

QStringList namesIn(const TempFolder &dir)
{
    QStringList names =
        QDir(QFile::decodeName(dir.path()))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class AsideTest : public QObject {
    Q_OBJECT

    static void link(const TempFolder &dir, const char *from, const char *to)
    {
        QVERIFY(::link(dir.file(from).constData(), dir.file(to).constData()) == 0);
    }
    // The same modification time as xa.txt, so that only the number tells.
    static void sameTimeAs(const TempFolder &dir, const char *name, const char *model)
    {
        struct stat st {};
        QVERIFY(::stat(dir.file(model).constData(), &st) == 0);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, dir.file(name).constData(), times, 0) == 0);
    }

    static void prepare(const TempFolder &dir, Left left)
    {
        dir.make("a.txt");
        dir.make("b.txt");
        switch (left) {
        case Left::SecondName:
            dir.make("xc.txt", "c");
            link(dir, "xc.txt", ".mimoza-aside-4242-1");
            break;
        case Left::OnlyName:
            dir.make(".mimoza-aside-4242-1", "c");
            break;
        case Left::LookAlikeCopy:
            dir.make("xc.txt", "c");
            dir.make(".mimoza-aside-4242-1", "c");
            sameTimeAs(dir, ".mimoza-aside-4242-1", "xc.txt");
            break;
        case Left::DotFileSecond:
            dir.make(".c.txt", "c");
            link(dir, ".c.txt", ".mimoza-aside-4242-1");
            break;
        case Left::FolderUnderName:
            QVERIFY(::mkdir(dir.file(".mimoza-aside-4242-1").constData(), 0755) == 0);
            break;
        case Left::OtherForms:
            for (const char *name :
                 {".mimoza-aside-4242", ".mimoza-aside-x-1", ".mimoza-aside-4242-1.txt",
                  ".mimoza-aside--1", ".mimoza-aside-4242-", ".mimoza-aside-4242-1-"})
                dir.make(name, "c");
            break;
        case Left::SeveralSecond:
            dir.make("xc.txt", "c");
            dir.make("xd.txt", "d");
            link(dir, "xc.txt", ".mimoza-aside-4242-1");
            link(dir, "xc.txt", ".mimoza-aside-4242-2");
            link(dir, "xd.txt", ".mimoza-aside-99-7");
            break;
        case Left::CarriesName:
            dir.make(".mimoza-aside-4242-1-c.txt", "c");
            break;
        case Left::CarriesTaken:
            dir.make(".mimoza-aside-4242-1-c.txt", "c");
            dir.make("c.txt", "other");
            break;
        case Left::CarriesSecond:
            dir.make("xc.txt", "c");
            link(dir, "xc.txt", ".mimoza-aside-4242-1-c.txt");
            break;
        }
    }

private Q_SLOTS:
    // Each row: what the folder held besides a.txt and b.txt, what it holds
    // after a run with the prefix "y" over the listed a.txt and b.txt, the
    // hidden names the run kept ("name>visible name"), and those it gave
    // back the name they carry ("name>that name").
    void leftNamesSettled_data()
    {
        QTest::addColumn<Left>("left");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("givenBack");
        const QStringList renamed{QStringLiteral("ya.txt"), QStringLiteral("yb.txt")};
        QTest::newRow("second name of a renamed file: removed")
            << Left::SecondName << renamed + QStringList{QStringLiteral("xc.txt")} << QStringList{}
            << QStringList{};
        QTest::newRow("the only name of a file: kept and told")
            << Left::OnlyName << QStringList{QStringLiteral(".mimoza-aside-4242-1")} + renamed
            << QStringList{QStringLiteral(".mimoza-aside-4242-1>")} << QStringList{};
        QTest::newRow("another file that looks the same: kept, told with it")
            << Left::LookAlikeCopy
            << QStringList{QStringLiteral(".mimoza-aside-4242-1")} + renamed +
                   QStringList{QStringLiteral("xc.txt")}
            << QStringList{QStringLiteral(".mimoza-aside-4242-1>xc.txt")} << QStringList{};
        QTest::newRow("second name of a dot-file alone: kept and told")
            << Left::DotFileSecond
            << QStringList{QStringLiteral(".c.txt"), QStringLiteral(".mimoza-aside-4242-1")} +
                   renamed
            << QStringList{QStringLiteral(".mimoza-aside-4242-1>")} << QStringList{};
        QTest::newRow("a folder under the name: kept and told")
            << Left::FolderUnderName
            << QStringList{QStringLiteral(".mimoza-aside-4242-1")} + renamed
            << QStringList{QStringLiteral(".mimoza-aside-4242-1>")} << QStringList{};
        QStringList others{
            QStringLiteral(".mimoza-aside--1"),         QStringLiteral(".mimoza-aside-4242"),
            QStringLiteral(".mimoza-aside-4242-"),      QStringLiteral(".mimoza-aside-4242-1-"),
            QStringLiteral(".mimoza-aside-4242-1.txt"), QStringLiteral(".mimoza-aside-x-1")};
        QTest::newRow("names of other forms: untouched, untold")
            << Left::OtherForms << others + renamed << QStringList{} << QStringList{};
        QTest::newRow("several second names, of two files: all removed")
            << Left::SeveralSecond
            << renamed + QStringList{QStringLiteral("xc.txt"), QStringLiteral("xd.txt")}
            << QStringList{} << QStringList{};
        QTest::newRow("only name, carrying its old name: given back")
            << Left::CarriesName << renamed + QStringList{QStringLiteral("c.txt")} << QStringList{}
            << QStringList{QStringLiteral(".mimoza-aside-4242-1-c.txt>c.txt")};
        QTest::newRow("only name, its old name taken since: kept and told")
            << Left::CarriesTaken
            << QStringList{QStringLiteral(".mimoza-aside-4242-1-c.txt")} + renamed +
                   QStringList{QStringLiteral("c.txt")}
            << QStringList{QStringLiteral(".mimoza-aside-4242-1-c.txt>")} << QStringList{};
        QTest::newRow("carrying its old name, a second name: removed")
            << Left::CarriesSecond << renamed + QStringList{QStringLiteral("xc.txt")}
            << QStringList{} << QStringList{};
    }

    void leftNamesSettled()
    {
        QFETCH(Left, left);
        QFETCH(QStringList, after);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, givenBack);
        after.sort();
        TempFolder dir;
        prepare(dir, left);
        const QStringList before = namesIn(dir);
        QMap<QString, QByteArray> contents;
        for (const QString &name : before)
            contents[name] = dir.contents(QFile::encodeName(name));

        const QList<QByteArray> listed{"a.txt", "b.txt"};
        const platform::FolderHandle handle(dir.path());
        core::NameTable table;
        const BatchOutcome outcome = core::renameListedFiles(
            2, [&](int i) { return listed.at(i); }, handle, dir.path(),
            core::RenameSettings{QStringLiteral("y"), {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::Finished);
        QCOMPARE(namesIn(dir), after);
        QStringList told;
        for (const platform::KeptAsideName &name : outcome.keptAside) {
            told.append(QFile::decodeName(name.name) + u'>' + QFile::decodeName(name.visible));
            QCOMPARE(name.error, 0);
        }
        told.sort();
        QCOMPARE(told, kept);
        QStringList back;
        for (const platform::KeptAsideName &name : outcome.givenBack)
            back.append(QFile::decodeName(name.name) + u'>' + QFile::decodeName(name.visible));
        QCOMPARE(back, givenBack);
        // Nothing lost: every name kept has its contents; a renamed file has
        // the contents of its old name.
        for (const QString &name : after) {
            QString was = name.startsWith(u'y') ? name.mid(1) : name;
            if (!contents.contains(was)) // given back: it was under a hidden name
                was = QStringLiteral(".mimoza-aside-4242-1-") + was;
            QVERIFY2(contents.contains(was), qPrintable(name));
            if (!QFileInfo(QFile::decodeName(dir.file(QFile::encodeName(name)))).isDir())
                QCOMPARE(dir.contents(QFile::encodeName(name)), contents[was]);
        }
    }

    // An empty list still settles the folder: a file whose only name is
    // hidden, its visible name deleted, would otherwise never be told.
    void emptyListStillTells()
    {
        TempFolder dir;
        dir.make(".mimoza-aside-4242-1", "c");
        const platform::FolderHandle handle(dir.path());
        core::NameTable table;
        const BatchOutcome outcome = core::renameListedFiles(
            0, [](int) { return QByteArray(); }, handle, dir.path(),
            core::RenameSettings{QStringLiteral("y"), {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::Finished);
        QCOMPARE(outcome.keptAside.size(), std::size_t(1));
        QCOMPARE(outcome.keptAside.front().name, QByteArray(".mimoza-aside-4242-1"));
        QCOMPARE(dir.contents(".mimoza-aside-4242-1"), QByteArray("c"));
    }

    // A folder whose path leads elsewhere at the click is left as it is,
    // its hidden names too: nothing of it changes, and nothing is told.
    void movedFolderIsNotSettled()
    {
        TempFolder dir;
        QVERIFY(::mkdir(dir.file("work").constData(), 0755) == 0);
        dir.make("work/xc.txt", "c");
        link(dir, "work/xc.txt", "work/.mimoza-aside-4242-1");
        const platform::FolderHandle handle(dir.file("work"));
        QVERIFY(::rename(dir.file("work").constData(), dir.file("moved").constData()) == 0);
        core::NameTable table;
        const BatchOutcome outcome = core::renameListedFiles(
            1, [](int) { return QByteArray("xc.txt"); }, handle, dir.file("work"),
            core::RenameSettings{QStringLiteral("y"), {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::FolderChanged);
        QVERIFY(outcome.keptAside.empty());
        QVERIFY(dir.exists("moved/.mimoza-aside-4242-1"));
    }

    void notice_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("visible");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        const QString head =
            QStringLiteral(u"フォルダー「/data/写真」に、前の変換が途中で止まったときの"
                           u"隠しファイル（名前が「.」で始まるファイル）が残っています。"
                           u"ほかの名前と同じファイルだと確かめられなかったので、"
                           u"消さずに残しました。\n");
        const QString tail = QStringLiteral(u"ファイルマネージャーで隠しファイルを表示して中身を"
                                            u"確かめ、要らなければ消し、要るなら見える名前に"
                                            u"変えてください。");
        QTest::newRow("with the name it may belong to")
            << 1 << QByteArray("xa.txt") << 0
            << head +
                   QStringLiteral(
                       u"・「.mimoza-aside-1-1」（「xa.txt」と同じファイルかもしれません）\n") +
                   tail;
        QTest::newRow("with no visible name")
            << 1 << QByteArray() << 0
            << head +
                   QStringLiteral(
                       u"・「.mimoza-aside-1-1」（同じファイルらしい名前はありません）\n") +
                   tail;
        QTest::newRow("a step that failed gives its reason")
            << 1 << QByteArray("xa.txt") << EACCES
            << head +
                   QStringLiteral(
                       u"・「.mimoza-aside-1-1」（「xa.txt」と同じファイルかもしれません）\n") +
                   QStringLiteral(u"　理由: %1\n").arg(platform::errorText(EACCES)) + tail;
        QString many = head;
        for (int i = 1; i <= core::AsideNoticeNames; ++i)
            many +=
                QStringLiteral(u"・「.mimoza-aside-1-%1」（同じファイルらしい名前はありません）\n")
                    .arg(i);
        QTest::newRow("more than the notice lists are counted")
            << core::AsideNoticeNames + 2 << QByteArray() << 0
            << many + QStringLiteral(u"ほかに2個あります。\n") + tail;
    }
    void notice()
    {
        QFETCH(int, count);
        QFETCH(QByteArray, visible);
        QFETCH(int, error);
        QFETCH(QString, text);
        std::vector<platform::KeptAsideName> kept;
        for (int i = 1; i <= count; ++i)
            kept.push_back({".mimoza-aside-1-" + QByteArray::number(i), visible, error});
        const platform::Message message =
            core::asideMessage(QStringLiteral(u"/data/写真").toUtf8(), kept);
        QCOMPARE(message.text, text);
        QCOMPARE(int(message.icon), int(platform::MessageIcon::Exclamation));
        QCOMPARE(message.title, QStringLiteral(u"お知らせ"));
    }

    // Files given back the names they carry are told apart from those kept:
    // they are visible again, and this run did not rename them.
    void givenBackNotice()
    {
        const QString back =
            QStringLiteral(u"フォルダー「/d」で、前の変換が途中で止まって隠しファイルに"
                           u"なっていたファイルに、元の名前を戻しました。"
                           u"今回の変換では、名前を変えていません。\n・「c.txt」");
        const std::vector<platform::KeptAsideName> givenBack{
            {".mimoza-aside-1-1-c.txt", "c.txt", 0}};
        QCOMPARE(core::asideMessage("/d", {}, givenBack).text, back);
        const QString both =
            core::asideMessage("/d", {{".mimoza-aside-1-2", {}, 0}}, givenBack).text;
        QVERIFY2(both.startsWith(back + u'\n' + QStringLiteral(u"フォルダー「/d」に、")),
                 qPrintable(both));
        QVERIFY2(both.contains(QStringLiteral(u"・「.mimoza-aside-1-2」")), qPrintable(both));
    }

    // A name of the longest kind (255 bytes; a path far longer) keeps its
    // start and its end, so that the notice still fits the screen; a
    // character beyond U+FFFF is never cut in two.
    void longNamesShortened()
    {
        const QByteArray visible =
            QString(QStringLiteral(u"𠮷").repeated(60) + QStringLiteral(u"end.txt")).toUtf8();
        const QByteArray folder = "/" + QByteArray("d/").repeated(2000) + "last";
        const platform::Message message =
            core::asideMessage(folder, {{".mimoza-aside-1-1", visible, 0}});
        QVERIFY2(message.text.size() < 400, qPrintable(message.text));
        QVERIFY(message.text.contains(QStringLiteral(u"end.txt」と同じ")));
        QVERIFY(message.text.contains(QStringLiteral(u"/last」に")));
        QVERIFY(message.text.contains(QStringLiteral(u"「𠮷𠮷")));
        // Up to 64 characters a name is shown whole; at 65 the middle gives way.
        const QByteArray whole =
            QString(QStringLiteral(u"𠮷").repeated(60) + QStringLiteral(u".txt")).toUtf8();
        QVERIFY(core::asideMessage("/d", {{whole, {}, 0}}).text.contains(QString::fromUtf8(whole)));
        QVERIFY(!core::asideMessage("/d", {{"a" + whole, {}, 0}})
                     .text.contains(QString::fromUtf8(whole)));
        for (qsizetype i = 0; i < message.text.size(); ++i)
            QVERIFY(!message.text.at(i).isSurrogate() ||
                    (message.text.at(i).isHighSurrogate() && i + 1 < message.text.size() &&
                     message.text.at(i + 1).isLowSurrogate()) ||
                    (message.text.at(i).isLowSurrogate() && i > 0 &&
                     message.text.at(i - 1).isHighSurrogate()));
    }
};

QTEST_GUILESS_MAIN(AsideTest)
#include "test_aside.moc"
