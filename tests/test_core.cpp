/*
 * Qt Test cases for the batch rename core: how settings become the preview and the byte prefix,
 * how renameListedFiles renames a listed folder's files in list order through a folder handle, and
 * which closing message batchMessage builds from each outcome. The file cases create files in a
 * TempFolder, run the core once or twice with a NameTable, then check the outcome, the files left
 * on disk and the message. The fsync cases swap the shared systemCalls table's fsync for
 * fakeFsync. fakeFsync answers from syncAnswers and records the folder at each call. These cases
 * must put the real table back before the next case runs.
 */
#include "core/BatchRename.h"
#include "core/RenameSettings.h"
#include "platform/files/SystemCalls.h"

#include "TestSupport.h"

#include <QDir>
#include <QTest>

#include <cerrno>

using core::BatchOutcome;
using core::RenameSettings;

// Registers RenameSettings with Qt's meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(RenameSettings)

namespace {

// How the replaced fsync answers: one errno per call in turn (0, or past the
// end: the real call); and what the synced folder held at each call.
QList<int> syncAnswers;
// Path of the folder that fakeFsync lists at each call; a case sets it to its TempFolder's path
// before the run.
QByteArray syncedFolder;
// One file listing per fsync call, in call order, so a case can check that the renames were
// already on disk when each sync came.
QList<QStringList> heldAtSync;

// Replaces the fsync entry of platform::systemCalls() during the sync cases, returning -1 with
// errno set as a failing fsync does.
int fakeFsync(int fd)
{
    // The listing is taken before the answer is chosen, so a call that then fails still appears in
    // heldAtSync.
    heldAtSync.append(QDir(QFile::decodeName(syncedFolder)).entryList(QDir::Files));
    // Example: with syncAnswers {EINTR}, the first call fails with EINTR; the list is then empty,
    // so the second call gets 0 and reaches the real fsync, leaving two listings.
    const int answer = syncAnswers.isEmpty() ? 0 : syncAnswers.takeFirst();
    if (answer == 0)
        return platform::realSystemCalls().fsync(fd);
    errno = answer;
    return -1;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies rows, and the slot of the same
// name runs once per row.
class CoreTest : public QObject {
    Q_OBJECT

    static QList<QByteArray> names(int n)
    {
        QList<QByteArray> out;
        for (int i = 0; i < n; ++i)
            out.append(QByteArray("f") + QByteArray::number(i).rightJustified(3, '0') + ".txt");
        return out;
    }

    // A run over the listed names of folder, opened as the file list opens it.
    static BatchOutcome run(const QList<QByteArray> &listed, const QByteArray &folder,
                            const RenameSettings &settings, core::NameTable &table)
    {
        // The handle is opened from the same path that is passed on, so handle and path agree. No
        // rename callback is passed, so the run renames with whatever renameListedFiles uses when
        // given none.
        const platform::FolderHandle handle(folder);
        return core::renameListedFiles(
            int(listed.size()), [&](int i) { return listed.at(i); }, handle, folder, settings,
            table);
    }
    // Wraps an errno as a failed FsResult, for rename callbacks that must fail.
    static platform::FsResult failed(int error) { return platform::FsResult::fromErrno(error); }

private Q_SLOTS:
    void preview_data()
    {
        QTest::addColumn<RenameSettings>("settings");
        QTest::addColumn<QString>("preview");
        // With every field empty the preview is just the leading backslash and the three stars.
        // The fields go between them in name, letter, digit order, e.g. ab, C, 2 gives \abC2***.
        QTest::newRow("all empty") << RenameSettings{} << QStringLiteral(u"\\***");
        QTest::newRow("letter and digit")
            << RenameSettings{{}, QStringLiteral("C"), QStringLiteral("2")}
            << QStringLiteral(u"\\C2***");
        QTest::newRow("all three")
            << RenameSettings{QStringLiteral("ab"), QStringLiteral("C"), QStringLiteral("2")}
            << QStringLiteral(u"\\abC2***");
        // Blanks and a backslash in the name pass through unchanged; the preview's own leading
        // backslash is not doubled.
        QTest::newRow("name keeps blanks and backslash")
            << RenameSettings{QStringLiteral(u" a\\b "), {}, QStringLiteral("9")}
            << QStringLiteral(u"\\ a\\b 9***");
        // The ideographic space at the end of the name stays as it is.
        QTest::newRow("japanese name")
            << RenameSettings{QStringLiteral(u"写真　"), QStringLiteral("J"), {}}
            << QStringLiteral(u"\\写真　J***");
        // A pasted control character would not show, or would break the line:
        // it shows by name, as the message that refuses it names it.
        QTest::newRow("pasted line break shows by name")
            << RenameSettings{QStringLiteral(u"ab\ncd"), QStringLiteral("C"), {}}
            << QStringLiteral(u"\\ab【改行】cdC***");
        // Tab, ESC and DEL show by name in 【】, while the C1 control U+0085 shows by its code.
        QTest::newRow("tab, ESC, DEL and a C1 control")
            << RenameSettings{QStringLiteral(u"\t\x1b\x7f") + QChar(0x85), {}, {}}
            << QStringLiteral(u"\\【タブ】【ESC】【DEL】【U+0085】***");
        // A line separator would break the line too, and a bidirectional
        // override would turn the rest round: they show by code as well.
        QTest::newRow("line separator and right-to-left override show by code")
            << RenameSettings{QStringLiteral(u"a\u2028b\u202ecd\u2069"), {}, {}}
            << QStringLiteral(u"\\a【U+2028】b【U+202E】cd【U+2069】***");
        // The no-break space is kept as typed: only the characters the rows above list are
        // replaced with a bracketed name or code.
        QTest::newRow("no-break space is no control")
            << RenameSettings{QStringLiteral(u"a\u00a0b"), {}, {}}
            << QStringLiteral(u"\\a\u00a0b***");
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
        // Each option number is applied to fresh settings whose letter and digit are both Q, so a
        // field the option must not touch shows Q afterwards.
        for (int n = 1; n <= core::OptionCount; ++n) {
            RenameSettings s{QStringLiteral("x"), QStringLiteral("Q"), QStringLiteral("Q")};
            core::applyOption(s, core::optionChoice(n));
            // n 1 to 10 gives A to J; n 11 clears the letter (PASS); n 12 to 21 gives 0 to 9, e.g.
            // n 14 gives digits[2], "2"; n 22 and above clears the digit.
            const QString expected = n <= 10                ? QString(letters[n - 1])
                                     : (n >= 12 && n <= 21) ? QString(digits[n - 12])
                                                            : QString();
            // Options up to 11 act on the letter, so the digit must still be Q; from 12 on it is
            // the other way round. NameText must never change.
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
        // The backslash reaches the file name as an ordinary byte, with no escaping.
        QTest::newRow("backslash is an ordinary character")
            << RenameSettings{QStringLiteral(u"a\\"), {}, {}} << QByteArray("a\\");
        // The expected prefix is the name's UTF-8 bytes followed by the digit. The literal is
        // split in two because a hex escape runs on greedily, so a 1 written straight after \x8c
        // would become part of that escape.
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
        const platform::FolderHandle folder(dir.path());
        // The callback records each source name before passing it on to platform::renameNoReplace,
        // so the call order can be checked while the files really move.
        const BatchOutcome outcome = core::renameListedFiles(
            2, [](int i) { return i == 0 ? QByteArray("a.txt") : QByteArray("b.txt"); }, folder,
            dir.path(), settings, table,
            [&](const platform::FolderHandle &in, const QByteArray &from, const QByteArray &to) {
                order.append(from);
                return platform::renameNoReplace(in, from, to);
            });
        QCOMPARE(outcome.kind, BatchOutcome::Finished);
        QCOMPARE(outcome.renamed, 2);
        QCOMPARE(order, (QList<QByteArray>{"a.txt", "b.txt"}));
        // TempFolder::make writes a file's own name as its content, as these checks show, so the
        // content proves which file ended up under which new name.
        QCOMPARE(dir.contents(prefix + "a.txt"), QByteArray("a.txt"));
        QCOMPARE(dir.contents(prefix + "b.txt"), QByteArray("b.txt"));
        QVERIFY(!dir.exists("a.txt"));
        // After the run the table's first entry holds the first listed name.
        QCOMPARE(table[0], QByteArray("a.txt"));
        // A finished run gives the notice text with the Exclamation icon and the お知らせ title.
        QCOMPARE(core::batchMessage(outcome).text, QStringLiteral(u"もう、終わったヨ!!"));
        QCOMPARE(core::batchMessage(outcome).icon, platform::MessageIcon::Exclamation);
        QCOMPARE(core::batchMessage(outcome).title, QStringLiteral(u"お知らせ"));
    }

    // 201 files is the most a run takes. At 202 nothing is renamed, not even the first 201, and an
    // empty folder finishes with 0.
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
        // Past 201 the outcome is TooManyFiles; otherwise it is Finished, including for zero
        // files.
        QCOMPARE(outcome.kind, count > 201 ? BatchOutcome::TooManyFiles : BatchOutcome::Finished);
        for (const QByteArray &name : listed)
            QCOMPARE(dir.exists("p" + name), count <= 201);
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
        // The same list again, with the same table: a.txt is gone after the first run, so the
        // second run fails at once with ENOENT and renames nothing.
        const BatchOutcome again = run(listed, dir.path(), settings, table);
        QCOMPARE(again.kind, BatchOutcome::Failed);
        QCOMPARE(again.renamed, 0);
        QCOMPARE(again.failedName, QByteArray("a.txt"));
        QCOMPARE(again.result.failure, platform::FsFailure::Error);
        QCOMPARE(again.result.error, ENOENT);
        // xa.txt was not renamed again to xxa.txt, and both results of the first run are still
        // there.
        QVERIFY(dir.exists("xa.txt") && dir.exists("xb.txt") && !dir.exists("xxa.txt"));
    }

    void takenNameIsNeverReplaced()
    {
        TempFolder dir;
        dir.make("a.txt");
        dir.make("b.txt");
        dir.make("xb.txt", "already here");
        core::NameTable table;
        // c.txt is listed but never made. The run stops at b.txt, so c.txt is never tried;
        // otherwise the error would be ENOENT rather than EEXIST.
        const BatchOutcome outcome =
            run({"a.txt", "b.txt", "c.txt"}, dir.path(), {QStringLiteral("x"), {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::Failed);
        // Only a.txt counts as renamed; the count stops at the failing file.
        QCOMPARE(outcome.renamed, 1);
        QCOMPARE(outcome.result.error, EEXIST);
        QCOMPARE(dir.contents("xa.txt"), QByteArray("a.txt"));
        QCOMPARE(dir.contents("b.txt"), QByteArray("b.txt"));
        // The existing xb.txt keeps its content: the rename is refused rather than replacing it.
        QCOMPARE(dir.contents("xb.txt"), QByteArray("already here"));
    }

    void nameBytesKeptExactly()
    {
        TempFolder dir;
        const QByteArray latin1("caf\xe9.txt"); // not valid UTF-8
        dir.make(latin1);
        core::NameTable table;
        // The é prefix goes in as its UTF-8 bytes. The old name's bytes follow unchanged, with no
        // decoding or re-encoding as text.
        const BatchOutcome outcome =
            run({latin1}, dir.path(), {QStringLiteral(u"é"), {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::Finished);
        QCOMPARE(dir.contents(QByteArray("\xc3\xa9") + latin1), latin1);
    }

    // Refused at the first file, before any rename: a refused character
    // anywhere in the prefix (pasted into the name box), or a name the drive
    // refuses.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("refused"); // the character named, or -1
        // A sub folder exists here, so a prefix of sub/ would move a.txt into it; the final check
        // in refusedNames proves it did not. The error is 0 because the prefix is refused before
        // any file-system call.
        QTest::newRow("slash would move the file") << QStringLiteral("sub/") << 0 << int(u'/');
        // The refused value 0 names NUL itself, while -1 means that no character was at fault.
        QTest::newRow("NUL would cut the name") << QString(QChar(0)) << 0 << 0;
        QTest::newRow("pasted line break") << QStringLiteral("ab\ncd") << 0 << 0x0a;
        QTest::newRow("carriage return") << QStringLiteral("ab\r") << 0 << 0x0d;
        QTest::newRow("tab") << QStringLiteral("\tx") << 0 << 0x09;
        QTest::newRow("ESC of a colour code") << QStringLiteral("\x1b[31mx") << 0 << 0x1b;
        QTest::newRow("last C0 control") << QStringLiteral("x\x1f") << 0 << 0x1f;
        QTest::newRow("DEL") << QStringLiteral("x\x7f") << 0 << 0x7f;
        QTest::newRow("C1 next line") << QStringLiteral("x") + QChar(0x85) << 0 << 0x85;
        QTest::newRow("last C1 control") << QStringLiteral("x") + QChar(0x9f) << 0 << 0x9f;
        // With two refused characters, the first one in the prefix is the one named.
        QTest::newRow("first of two is named") << QStringLiteral("a\tb\nc") << 0 << 0x09;
        // Three hundred characters plus a.txt exceed the length the drive takes. The drive refuses
        // it with ENAMETOOLONG, and no character is named.
        QTest::newRow("name too long") << QString(300, u'n') << int(ENAMETOOLONG) << -1;
    }
    void refusedNames()
    {
        QFETCH(QString, prefix);
        QFETCH(int, error);
        QFETCH(int, refused);
        TempFolder dir;
        dir.make("a.txt");
        dir.make("b.txt");
        // Makes the sub folder that the slash row would otherwise move a.txt into.
        QVERIFY(::mkdir(dir.file("sub").constData(), 0755) == 0);
        core::NameTable table;
        const BatchOutcome outcome = run({"a.txt", "b.txt"}, dir.path(), {prefix, {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::Failed);
        QCOMPARE(outcome.failedName, QByteArray("a.txt"));
        QCOMPARE(outcome.renamed, 0);
        QCOMPARE(outcome.result.error, error);
        QCOMPARE(outcome.refused, refused);
        // Both files keep their names and content: the refusal comes at the first file, so b.txt
        // is never tried.
        QCOMPARE(dir.contents("a.txt"), QByteArray("a.txt"));
        QCOMPARE(dir.contents("b.txt"), QByteArray("b.txt"));
        QVERIFY(!dir.exists("sub/a.txt"));
    }

    // Characters beside the refused ones make names as any other does.
    void nearControlCharactersAreRenamed_data()
    {
        QTest::addColumn<QString>("prefix");
        // The space comes straight after the C0 range 0x00–0x1f, and the tilde comes straight
        // before DEL.
        QTest::newRow("space, after C0") << QStringLiteral(" ");
        QTest::newRow("tilde, before DEL") << QStringLiteral("~");
        // U+00A0 comes straight after the last C1 control, 0x9f.
        QTest::newRow("no-break space, after C1") << QString(QChar(0xa0));
        // Shown by code in the preview, yet text that some names hold.
        QTest::newRow("paragraph separator") << QString(QChar(0x2029));
        QTest::newRow("right-to-left embedding and its end")
            << QStringLiteral(u"\u202b\u05d0\u202c");
    }
    void nearControlCharactersAreRenamed()
    {
        QFETCH(QString, prefix);
        TempFolder dir;
        dir.make("a.txt");
        core::NameTable table;
        const BatchOutcome outcome = run({"a.txt"}, dir.path(), {prefix, {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::Finished);
        // The new name is the prefix's UTF-8 bytes followed by the old name.
        QCOMPARE(dir.contents(prefix.toUtf8() + "a.txt"), QByteArray("a.txt"));
    }

    void emptyPrefixTouchesNothing()
    {
        TempFolder dir;
        dir.make("a.txt");
        core::NameTable table;
        int calls = 0;
        const platform::FolderHandle folder(dir.path());
        // All-empty settings give an empty prefix. The callback would fail with EEXIST if it were
        // ever called.
        const BatchOutcome outcome = core::renameListedFiles(
            1, [](int) { return QByteArray("a.txt"); }, folder, dir.path(), {}, table,
            [&](const platform::FolderHandle &, const QByteArray &, const QByteArray &) {
                ++calls;
                return failed(EEXIST);
            });
        QCOMPARE(outcome.kind, BatchOutcome::Finished);
        // The file counts as renamed and the run finishes, even though no rename call was made,
        // because an empty prefix leaves each name as it is.
        QCOMPARE(outcome.renamed, 1);
        QCOMPARE(calls, 0);
    }

    // The closing message comes only once the drive holds the renames: the
    // listed folder is synced once, after the last rename made, whether the
    // run finished or stopped; not when nothing was renamed. A drive that
    // cannot sync a folder is no failure; a sync that fails is told, with
    // the count of files renamed.
    void syncBeforeTheMessage_data()
    {
        QTest::addColumn<QByteArrayList>("listed"); // a.txt and b.txt are there, c.txt is not
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QList<int>>("answers");      // the errno of each fsync call, in turn
        QTest::addColumn<QList<QStringList>>("held"); // the folder at each fsync call
        QTest::addColumn<int>("syncError");
        QTest::addColumn<QString>("text");
        const QString finished = QStringLiteral(u"もう、終わったヨ!!");
        const QStringList renamed{QStringLiteral("xa.txt"), QStringLiteral("xb.txt")};
        // The run renamed a.txt and then stopped at the missing c.txt, leaving b.txt. Each listing
        // comes from QDir's default name order, hence b.txt before xa.txt.
        const QStringList stopped{QStringLiteral("b.txt"), QStringLiteral("xa.txt")};
        const QString stoppedText =
            QStringLiteral(u"「c.txt」を「xc.txt」に変換できませんでした。\n"
                           u"理由: 見つかりません（もう無いか、名前が変わっています）。\n"
                           u"それまでに1個のファイルを変換しました。残りのファイルは変換して"
                           u"いません。");
        // Builds the sync-failure text, which carries the count of files renamed and the reason.
        auto notOnDevice = [](int count, const QString &reason) {
            return QStringLiteral(u"変換した%1個のファイルの新しい名前を、ドライブに書き込めたか"
                                  u"どうか確かめられませんでした。ドライブを取り外したり電源を"
                                  u"切ったりすると、元の名前に戻るおそれがあります。\n理由: %2")
                .arg(count)
                .arg(reason);
        };
        const QByteArrayList both{"a.txt", "b.txt"};
        // c.txt sits between the two files that exist, so the run stops after one rename.
        const QByteArrayList stopsAtC{"a.txt", "c.txt", "b.txt"};
        const QString x = QStringLiteral("x");
        QTest::newRow("finished: synced after the last rename")
            << both << x << QList<int>{} << QList<QStringList>{renamed} << 0 << finished;
        QTest::newRow("empty folder: nothing to sync")
            << QByteArrayList{} << x << QList<int>{} << QList<QStringList>{} << 0 << finished;
        QTest::newRow("empty prefix: nothing renamed, nothing synced")
            << both << QString() << QList<int>{} << QList<QStringList>{} << 0 << finished;
        // When the run stops at the first file nothing was renamed, so no sync happens, and the
        // message counts 0.
        QTest::newRow("stopped at the first file: nothing to sync")
            << QByteArrayList{"c.txt", "a.txt"} << x << QList<int>{} << QList<QStringList>{} << 0
            << QStringLiteral(u"「c.txt」を「xc.txt」に変換できませんでした。\n"
                              u"理由: 見つかりません（もう無いか、名前が変わっています）。\n"
                              u"それまでに0個のファイルを変換しました。残りのファイルは変換して"
                              u"いません。");
        QTest::newRow("stopped after a rename: synced before the message")
            << stopsAtC << x << QList<int>{} << QList<QStringList>{stopped} << 0 << stoppedText;
        // These three errnos mean the drive cannot sync a folder: syncError stays 0 and the
        // message is the plain finished one. strerrorname_np is a GNU call that gives each row the
        // errno's symbolic name.
        for (const int cannot : {ENOSYS, EINVAL, EOPNOTSUPP})
            QTest::addRow("drive cannot sync a folder: %s", ::strerrorname_np(cannot))
                << both << x << QList<int>{cannot} << QList<QStringList>{renamed} << 0 << finished;
        // EINTR is retried: two listings, both after the renames, and no error is reported.
        QTest::newRow("interrupted, then synced")
            << both << x << QList<int>{EINTR} << QList<QStringList>{renamed, renamed} << 0
            << finished;
        // A real sync failure is reported with its errno and with the count of 2 renamed files.
        QTest::newRow("drive turned read-only during the run")
            << both << x << QList<int>{EROFS} << QList<QStringList>{renamed} << int(EROFS)
            << notOnDevice(2,
                           QStringLiteral(u"書き込みできないドライブです（読み取り専用です）。"));
        QTest::newRow("I/O error")
            << both << x << QList<int>{EIO} << QList<QStringList>{renamed} << int(EIO)
            << notOnDevice(2, QStringLiteral(u"ドライブの読み書きに失敗しました。ドライブや"
                                             u"ケーブルの状態を確かめてください。"));
        // After a stop, the sync failure follows the stop message on a new line, counting the 1
        // file renamed.
        QTest::newRow("connection lost after a stop")
            << stopsAtC << x << QList<int>{ENOTCONN} << QList<QStringList>{stopped} << int(ENOTCONN)
            << stoppedText + u'\n' +
                   notOnDevice(1, QStringLiteral(u"ドライブとの接続が切れています。ネットワークや"
                                                 u"機器の接続を確かめてください。"));
    }
    void syncBeforeTheMessage()
    {
        QFETCH(QByteArrayList, listed);
        QFETCH(QString, prefix);
        QFETCH(QList<int>, answers);
        QFETCH(QList<QStringList>, held);
        QFETCH(int, syncError);
        QFETCH(QString, text);
        TempFolder dir;
        dir.make("a.txt");
        dir.make("b.txt");
        // The globals are set before fakeFsync is installed, because it reads them at every call.
        syncAnswers = answers;
        syncedFolder = dir.path();
        heldAtSync.clear();
        platform::systemCalls().fsync = fakeFsync;
        // QCOMPARE and QVERIFY return from the slot when a check fails. The destructor is
        // therefore the one path that always puts the whole real table back, so fakeFsync cannot
        // stay installed for the cases that follow.
        struct Restore {
            ~Restore() { platform::systemCalls() = platform::realSystemCalls(); }
        } restore;
        core::NameTable table;
        const BatchOutcome outcome = run(listed, dir.path(), {prefix, {}, {}}, table);
        // Compared in full: the number of sync calls and the folder's files at each one.
        QCOMPARE(heldAtSync, held);
        QCOMPARE(outcome.syncError, syncError);
        const platform::Message message = core::batchMessage(outcome);
        QCOMPARE(message.text, text);
        // Either a stopped run or a failed sync turns the message into an error, with the Stop
        // icon and the 変換エラー title.
        const bool failed = outcome.kind == BatchOutcome::Failed || syncError != 0;
        QCOMPARE(message.icon,
                 failed ? platform::MessageIcon::Stop : platform::MessageIcon::Exclamation);
        QCOMPARE(message.title,
                 failed ? QStringLiteral(u"変換エラー") : QStringLiteral(u"お知らせ"));
    }

    // The listed folder's path leads elsewhere at the click: the files there
    // were never shown, so none of them (nor of the listed folder) is renamed.
    void folderChangedRenamesNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("moved and made anew") << QStringLiteral("remake");
        QTest::newRow("parent swapped for a link") << QStringLiteral("link parent");
        QTest::newRow("deleted") << QStringLiteral("delete");
        QTest::newRow("never opened") << QStringLiteral("closed");
    }
    void folderChangedRenamesNothing()
    {
        QFETCH(QString, change);
        TempFolder dir;
        // p/f and q/f each hold an a.txt. Once p is swapped for a link, the path p/f leads to q/f,
        // a different folder with a file of the same name.
        for (const char *folder : {"p", "p/f", "q", "q/f"})
            QVERIFY(::mkdir(dir.file(folder).constData(), 0755) == 0);
        dir.make("p/f/a.txt");
        dir.make("q/f/a.txt");
        // The path stays the same throughout; only what it leads to changes.
        const QByteArray path = dir.file("p/f");
        // The handle is opened before the change, the way the file list opens its folder before
        // the click.
        platform::FolderHandle folder(path);
        if (change == QLatin1String("remake")) {
            // The old folder moves away to p/old, and a new folder with its own a.txt takes over
            // the path.
            QVERIFY(::rename(path.constData(), dir.file("p/old").constData()) == 0);
            QVERIFY(::mkdir(path.constData(), 0755) == 0);
            dir.make("p/f/a.txt", "new folder");
        } else if (change == QLatin1String("link parent")) {
            QVERIFY(::rename(dir.file("p").constData(), dir.file("p.old").constData()) == 0);
            // The link target q is relative to the link's own folder, so p/f now resolves to the
            // folder's q/f.
            QVERIFY(::symlink("q", dir.file("p").constData()) == 0);
        } else if (change == QLatin1String("delete")) {
            QVERIFY(::unlink(dir.file("p/f/a.txt").constData()) == 0);
            QVERIFY(::rmdir(path.constData()) == 0);
        } else {
            // A default handle stands for a folder that was never opened.
            folder = platform::FolderHandle();
        }
        core::NameTable table;
        int calls = 0;
        // This callback would succeed, so only the folder check can keep the count at 0.
        const BatchOutcome outcome = core::renameListedFiles(
            1, [](int) { return QByteArray("a.txt"); }, folder, path, {QStringLiteral("x"), {}, {}},
            table,
            [&](const platform::FolderHandle &, const QByteArray &, const QByteArray &) {
                ++calls;
                return platform::FsResult{};
            });
        QCOMPARE(outcome.kind, BatchOutcome::FolderChanged);
        QCOMPARE(calls, 0);
        QCOMPARE(outcome.renamed, 0);
    }

    // Before any folder change the file list's own folder is the listed one:
    // with it, a run renames exactly the listed files of that folder.
    void unchangedFolderIsRenamedThroughTheHandle()
    {
        TempFolder dir;
        QVERIFY(::mkdir(dir.file("f").constData(), 0755) == 0);
        dir.make("f/a.txt");
        const platform::FolderHandle folder(dir.file("f"));
        // Another path to the same folder leads there too.
        QVERIFY(::symlink("f", dir.file("alias").constData()) == 0);
        core::NameTable table;
        // The path given is the alias while the handle was opened on f. The run goes ahead because
        // both lead to the same folder.
        const BatchOutcome outcome = core::renameListedFiles(
            1, [](int) { return QByteArray("a.txt"); }, folder, dir.file("alias"),
            {QStringLiteral("x"), {}, {}}, table);
        QCOMPARE(outcome.kind, BatchOutcome::Finished);
        QCOMPARE(dir.contents("f/xa.txt"), QByteArray("f/a.txt"));
    }

    // Each closing message as the user reads it, whole.
    void messages_data()
    {
        using platform::FsFailure;
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("renamed");
        QTest::addColumn<QByteArray>("newName");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("refused");
        // Icons are kept as ints so they fit a plain int data column.
        const int stop = int(platform::MessageIcon::Stop);
        const int exclamation = int(platform::MessageIcon::Exclamation);
        const QString error = QStringLiteral(u"変換エラー");
        const QString notice = QStringLiteral(u"お知らせ");
        // The failed name is fixed to <b>a.txt in the test below, and these expected texts keep
        // the <b> as plain characters.
        auto failedText = [](const QString &newName, const QString &reason, int renamed) {
            return QStringLiteral(u"「<b>a.txt」を「%1」に変換できませんでした。\n理由: %2\n"
                                  u"それまでに%3個のファイルを変換しました。"
                                  u"残りのファイルは変換していません。")
                .arg(newName, reason)
                .arg(renamed);
        };
        // Icon and title follow the kind: Failed and FolderUnread get Stop and 変換エラー, while
        // Finished, FolderChanged and TooManyFiles get Exclamation and お知らせ. refused defaults to
        // -1, meaning no character is named.
        auto row = [&](const char *name, BatchOutcome::Kind kind, int listed, int renamed,
                       const QByteArray &newName, FsFailure failure, int errorNumber,
                       const QString &fileSystem, const QString &text, int refused = -1) {
            const bool failedRun =
                kind == BatchOutcome::Failed || kind == BatchOutcome::FolderUnread;
            QTest::newRow(name) << int(kind) << listed << renamed << newName << int(failure)
                                << errorNumber << fileSystem << text
                                << (failedRun ? stop : exclamation) << (failedRun ? error : notice)
                                << refused;
        };
        row("finished", BatchOutcome::Finished, 2, 2, {}, FsFailure::None, 0, {},
            QStringLiteral(u"もう、終わったヨ!!"));
        // The folder path shown comes from outcome.folderPath.
        row("folder changed", BatchOutcome::FolderChanged, 2, 0, {}, FsFailure::None, 0, {},
            QStringLiteral(u"フォルダー「/data/写真」は、ファイルを表示した後で移動されたか、"
                           u"置き換えられました。ファイルは一つも変換していません。\n"
                           u"フォルダーを開き直してください。"));
        // The folder's listing failed, or its drive could not say at the click
        // whether it is still there.
        auto unreadText = [](const QString &reason) {
            return QStringLiteral(u"フォルダー「/data/写真」を読めなかったため、"
                                  u"ファイルは一つも変換していません。\n理由: %1")
                .arg(reason);
        };
        // The reason comes from the errno of the folder read; listed is 0 here.
        row("folder not read to its end", BatchOutcome::FolderUnread, 0, 0, {}, FsFailure::None,
            EIO, {},
            unreadText(QStringLiteral(u"ドライブの読み書きに失敗しました。ドライブやケーブルの"
                                      u"状態を確かめてください。")));
        row("drive gone before the click", BatchOutcome::FolderUnread, 2, 0, {}, FsFailure::None,
            ENOTCONN, {},
            unreadText(QStringLiteral(u"ドライブとの接続が切れています。ネットワークや機器の"
                                      u"接続を確かめてください。")));
        row("drive silent at the click", BatchOutcome::FolderUnread, 2, 0, {}, FsFailure::None,
            ETIMEDOUT, {},
            unreadText(QStringLiteral(u"ドライブが応答しません。ネットワークや機器の接続を"
                                      u"確かめてください。")));
        row("202 files", BatchOutcome::TooManyFiles, 202, 0, {}, FsFailure::None, 0, {},
            QStringLiteral(u"一度に変換できるファイルは201個までです。"
                           u"このフォルダーには202個のファイルがあります。"
                           u"ファイルは一つも変換していません。"));
        // A count of 32767 is worded as that many or more, since the list may have stopped there.
        row("list full: there may be more", BatchOutcome::TooManyFiles, 32767, 0, {},
            FsFailure::None, 0, {},
            QStringLiteral(u"一度に変換できるファイルは201個までです。"
                           u"このフォルダーには32767個以上のファイルがあります。"
                           u"ファイルは一つも変換していません。"));
        row("taken name", BatchOutcome::Failed, 3, 1, "x<b>a.txt", FsFailure::Error, EEXIST, {},
            failedText(QStringLiteral(u"x<b>a.txt"),
                       QStringLiteral(u"新しい名前のファイルがもうあります。"), 1));
        row("gone", BatchOutcome::Failed, 3, 0, "x<b>a.txt", FsFailure::Error, ENOENT, {},
            failedText(QStringLiteral(u"x<b>a.txt"),
                       QStringLiteral(u"見つかりません（もう無いか、名前が変わっています）。"), 0));
        // With StoppedAnswering, the failure kind chooses the reason ahead of the errno: the same
        // ENOENT gives the not-found text in the gone row above.
        row("still there after not found", BatchOutcome::Failed, 3, 2, "x<b>a.txt",
            FsFailure::StoppedAnswering, ENOENT, {},
            failedText(QStringLiteral(u"x<b>a.txt"),
                       QStringLiteral(u"ドライブが応答しなくなりました（ファイルは元の名前のまま"
                                      u"残っています）。ネットワークや機器の接続を確かめて"
                                      u"ください。"),
                       2));
        row("character the drive forbids", BatchOutcome::Failed, 3, 0, "a:<b>a.txt",
            FsFailure::Error, EINVAL, {},
            failedText(QStringLiteral(u"a:<b>a.txt"),
                       QStringLiteral(u"新しい名前に、このドライブでは使えない文字が入っています"
                                      u"（たとえば : ? * \" < > | など）。その文字を使わない名前"
                                      u"にしてください。"),
                       0));
        // EBADMSG maps to the name-too-long reason.
        row("too long over sshfs", BatchOutcome::Failed, 3, 0, "x<b>a.txt", FsFailure::Error,
            EBADMSG, {},
            failedText(QStringLiteral(u"x<b>a.txt"),
                       QStringLiteral(u"新しい名前が長すぎて、このドライブでは使えません。"
                                      u"短い名前にしてください。"),
                       0));
        row("connection lost", BatchOutcome::Failed, 3, 1, "x<b>a.txt", FsFailure::Error, ENOTCONN,
            {},
            failedText(QStringLiteral(u"x<b>a.txt"),
                       QStringLiteral(u"ドライブとの接続が切れています。ネットワークや機器の"
                                      u"接続を確かめてください。"),
                       1));
        row("protected hard link", BatchOutcome::Failed, 3, 0, "x<b>a.txt", FsFailure::Error, EPERM,
            {},
            failedText(QStringLiteral(u"x<b>a.txt"),
                       QStringLiteral(u"許可されていません（このファイルの名前を変える権限が"
                                      u"ありません）。"),
                       0));
        // ChangedMeanwhile carries no errno, yet still has its own reason.
        row("replaced between link and unlink", BatchOutcome::Failed, 3, 1, "x<b>a.txt",
            FsFailure::ChangedMeanwhile, 0, {},
            failedText(QStringLiteral(u"x<b>a.txt"),
                       QStringLiteral(u"名前を変えている間に、ほかのプログラムがこのファイルを"
                                      u"置き換えたか消したため、ここで止めました。"
                                      u"ファイルは失われていません。"),
                       1));
        // For NoSafeRename, the fileSystem string is written into the reason.
        row("no safe rename on FAT", BatchOutcome::Failed, 3, 0, "x<b>a.txt",
            FsFailure::NoSafeRename, EPERM, QStringLiteral("fuse.fusefat"),
            failedText(QStringLiteral(u"x<b>a.txt"),
                       QStringLiteral(u"このドライブの形式（fuse.fusefat）では、ほかのファイル"
                                      u"を置き換えるおそれなしに名前を変えることができません。"
                                      u"ファイルを別の形式のドライブにコピーしてから変換するか、"
                                      u"このドライブをカーネル標準のドライバーでマウントし直して"
                                      u"ください。"),
                       0));
        // An errno with no reason of its own is shown by its symbolic name.
        row("error outside the table", BatchOutcome::Failed, 3, 0, "x<b>a.txt", FsFailure::Error,
            ENOKEY, {},
            failedText(QStringLiteral(u"x<b>a.txt"),
                       QStringLiteral(u"予期しないエラーです（ENOKEY）。"), 0));
        // With no failure and no errno, the refused character / chooses the slash reason.
        row("slash", BatchOutcome::Failed, 3, 0, "x/<b>a.txt", FsFailure::None, 0, {},
            failedText(QStringLiteral(u"x/<b>a.txt"),
                       QStringLiteral(u"ファイル名に「/」は使えません。"), 0),
            u'/');
        // A control character is named, in the reason and in the new name.
        auto controlText = [](const QString &name) {
            // Tells the user to remove the named control character from the name box and press
            // Enter.
            return QStringLiteral(u"新しい名前に、ファイル名には使えない制御文字（%1）が入って"
                                  u"います。名前の欄から取り除いて、(Enter)を押してください。")
                .arg(name);
        };
        // The explicit length of 10 keeps the embedded NUL; built from the pointer alone, the
        // array would stop at it. The NUL shows as 【NUL】 in the new name.
        row("NUL", BatchOutcome::Failed, 3, 0, QByteArray("x\0<b>a.txt", 10), FsFailure::None, 0,
            {},
            failedText(QStringLiteral(u"x【NUL】<b>a.txt"), controlText(QStringLiteral(u"NUL")), 0),
            0);
        row("line break", BatchOutcome::Failed, 3, 0, "a\nb<b>a.txt", FsFailure::None, 0, {},
            failedText(QStringLiteral(u"a【改行】b<b>a.txt"), controlText(QStringLiteral(u"改行")),
                       0),
            0x0a);
        row("tab", BatchOutcome::Failed, 3, 0, "\t<b>a.txt", FsFailure::None, 0, {},
            failedText(QStringLiteral(u"【タブ】<b>a.txt"), controlText(QStringLiteral(u"タブ")),
                       0),
            0x09);
        row("ESC", BatchOutcome::Failed, 3, 0, "\x1b[1m<b>a.txt", FsFailure::None, 0, {},
            failedText(QStringLiteral(u"【ESC】[1m<b>a.txt"), controlText(QStringLiteral(u"ESC")),
                       0),
            0x1b);
        // These two bytes form the C1 control that shows as U+009B, both in the new name and in
        // the reason.
        row("C1 control by its code", BatchOutcome::Failed, 3, 0, "\xc2\x9b<b>a.txt",
            FsFailure::None, 0, {},
            failedText(QStringLiteral(u"【U+009B】<b>a.txt"),
                       controlText(QStringLiteral(u"U+009B")), 0),
            0x9b);
    }
    void messages()
    {
        QFETCH(int, kind);
        QFETCH(int, listed);
        QFETCH(int, renamed);
        QFETCH(QByteArray, newName);
        QFETCH(int, failure);
        QFETCH(int, error);
        QFETCH(QString, fileSystem);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(QString, title);
        QFETCH(int, refused);
        // The outcome is built field by field, with no run behind it. result.error and folderError
        // take the same number, so one column drives both the failed texts and the unread texts.
        BatchOutcome outcome;
        outcome.kind = BatchOutcome::Kind(kind);
        outcome.listed = listed;
        outcome.renamed = renamed;
        // The folder path is stored as UTF-8 bytes and comes back in the text as 写真.
        outcome.folderPath = QStringLiteral(u"/data/写真").toUtf8();
        outcome.failedName = "<b>a.txt";
        outcome.newName = newName;
        outcome.result = {platform::FsFailure(failure), error, fileSystem};
        outcome.folderError = error;
        outcome.refused = refused;
        const platform::Message message = core::batchMessage(outcome);
        QCOMPARE(message.text, text);
        QCOMPARE(int(message.icon), icon);
        QCOMPARE(message.title, title);
    }

    void newNameIsPrefixAndName()
    {
        const RenameSettings s{QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("0")};
        // The prefix bytes are name, letter and digit in that order, placed before the old name:
        // x, A, 0 and a.txt give xA0a.txt.
        QCOMPARE(core::BuildNewName(core::prefixBytes(s), "a.txt"), QByteArray("xA0a.txt"));
    }
};

// Builds main around a QCoreApplication, with no GUI, and runs every slot.
QTEST_GUILESS_MAIN(CoreTest)
#include "test_core.moc"
