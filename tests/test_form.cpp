// The window as a user meets it: real widgets under the offscreen platform,
// driven by QTest's keys and clicks, renaming real files.
#include "ui/Form1.h"
#include "ui/FormLayout.h"
#include "ui/InfoMessages.h"

#include "platform/widgets/FileList.h"
#include "platform/widgets/FolderList.h"
#include "platform/widgets/NameBox.h"

#include "WindowFixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

class FormTest : public QObject, WindowFixture {
    Q_OBJECT

    QRadioButton *option(int n) const
    {
        return control<QRadioButton>(QStringLiteral("Option%1").arg(n));
    }
    QString preview() const { return control<QLabel>(QStringLiteral("Label5"))->text(); }
    platform::NameBox *text1() const { return control<platform::NameBox>(QStringLiteral("Text1")); }

    // The user clicks the sub-folder "work" in the folder list and presses
    // Enter (the end-to-end test double-clicks it).
    void openWorkFolder()
    {
        auto *dir1 = control<platform::FolderList>(QStringLiteral("Dir1"));
        const QList<QTreeWidgetItem *> found =
            dir1->findItems(QStringLiteral("work"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        const QPoint at = dir1->visualItemRect(found[0]).center();
        QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, at);
        QTest::keyClick(dir1, Qt::Key_Return);
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("work"));
    }

    void typeKeys(const QString &keys)
    {
        for (const QChar c : keys) {
            if (c == u'\n')
                QTest::keyClick(text1(), Qt::Key_Return);
            else if (c == u'\b')
                QTest::keyClick(text1(), Qt::Key_Backspace);
            else
                QTest::keyClick(text1(), c.toLatin1());
        }
    }

private Q_SLOTS:
    void init()
    {
        makeTree();
        m_drives.list = {{QFile::decodeName(m_root->path()), QString()}};
        QVERIFY(::mkdir(m_root->file("work").constData(), 0755) == 0);
        m_root->make("work/a.txt");
        m_root->make("work/b.txt");
        startIn("");
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    void cleanup() { removeTree(); }

    void startingState()
    {
        for (int n = 1; n <= 22; ++n)
            QCOMPARE(option(n)->isChecked(), n == 11 || n == 22);
        QVERIFY(text1()->text().isEmpty());
        for (const char *label : {"Label1", "Label2", "Label5"})
            QVERIFY(control<QLabel>(QString::fromLatin1(label))->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), control(QStringLiteral("Drive1")));
        QCOMPARE(m_form->windowTitle(), QStringLiteral(u"ミモザ File Name　   Ver 5.1              "
                                                       u"                By Kelmori    Orvenna"));
        QVERIFY(m_desktop.events.isEmpty());
    }

    void layoutMatchesTable()
    {
        QCOMPARE(m_form->centralWidget()->geometry().size(), QSize(677, 421));
        QCOMPARE(m_form->centralWidget()->palette().color(QPalette::Window), QColor(0xFFFFE0));
        QCOMPARE(m_form->centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(68, 111));
        for (const ui::ControlSpec &row : ui::Form1Controls) {
            const QString name = QString::fromLatin1(row.name);
            QWidget *w = control(name);
            const QWidget *parent =
                row.parent ? control(QString::fromLatin1(row.parent)) : m_form->centralWidget();
            QCOMPARE(w->parentWidget(), parent);
            const QRect expected(row.left / 15, row.top / 15, row.width / 15, row.height / 15);
            if (row.settings & ui::AutoSize)
                QCOMPARE(w->pos(), expected.topLeft()); // the size follows the caption
            else
                QCOMPARE(w->geometry(), expected);
            QCOMPARE(w->font().pixelSize(), row.font.pixelHeight);
            QCOMPARE(w->font().bold(), row.font.bold);
            QVERIFY2(w->isVisible() && w->isEnabled(), row.name);
            if (row.background.role == ui::Colour::Rgb) {
                const QPalette::ColorRole role = qobject_cast<QAbstractScrollArea *>(w) ||
                                                         qobject_cast<QLineEdit *>(w) ||
                                                         qobject_cast<QComboBox *>(w)
                                                     ? QPalette::Base
                                                     : w->backgroundRole();
                QCOMPARE(w->palette().color(role), QColor(row.background.rgb));
            }
            if (row.text.role == ui::Colour::Rgb) {
                const QPalette::ColorRole role =
                    qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QLineEdit *>(w)
                        ? QPalette::Text
                        : w->foregroundRole();
                QCOMPARE(w->palette().color(role), QColor(row.text.rgb));
            }
            const QString caption = row.caption ? QString::fromUtf16(row.caption) : QString();
            if (auto *label = qobject_cast<QLabel *>(w))
                QCOMPARE(label->text(), caption);
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                QCOMPARE(button->text(), caption);
            else if (auto *frame = qobject_cast<QGroupBox *>(w))
                QCOMPARE(frame->title(), caption);
            // Displays keep their shown text as their name and describe themselves.
            const bool display = row.kind == ui::Kind::Label && !row.caption;
            QVERIFY2(w->accessibleName().isEmpty() == display, row.name);
            QVERIFY2(w->accessibleDescription().isEmpty() != display, row.name);
        }
    }

    void tabCycle()
    {
        const QStringList cycle{
            QStringLiteral("Drive1"),   QStringLiteral("Dir1"),     QStringLiteral("File1"),
            QStringLiteral("Command1"), QStringLiteral("Command2"), QStringLiteral("Option11"),
            QStringLiteral("Option22"), QStringLiteral("Text1"),    QStringLiteral("Drive1")};
        for (int i = 1; i < cycle.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), cycle[i]);
        }
        for (int i = cycle.size() - 2; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget()->objectName(), cycle[i]);
        }
        // A group is entered at its selected button.
        QTest::mouseClick(option(3), Qt::LeftButton);
        control(QStringLiteral("Command2"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), option(3));
    }

    void optionsAndArrowKeys()
    {
        QTest::mouseClick(option(11), Qt::LeftButton);
        QCOMPARE(preview(), QStringLiteral(u"\\***")); // PASS clicked while already selected
        QTest::mouseClick(option(3), Qt::LeftButton);
        QVERIFY(option(3)->isChecked() && !option(11)->isChecked() && option(22)->isChecked());
        QTest::mouseClick(option(14), Qt::LeftButton);
        QVERIFY(option(3)->isChecked() && option(14)->isChecked() && !option(22)->isChecked());
        QCOMPARE(preview(), QStringLiteral(u"\\C2***"));
        // An arrow key moves the selection within the group, and is a choice.
        QTest::keyClick(option(14), Qt::Key_Down);
        QVERIFY(option(15)->isChecked() && !option(14)->isChecked() && option(3)->isChecked());
        QCOMPARE(preview(), QStringLiteral(u"\\C3***"));
    }

    void nameLagsOneKey_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("previews");
        QTest::addColumn<QString>("shown");
        QTest::newRow("typing then Enter")
            << QStringLiteral("ab\n")
            << QStringList{QStringLiteral(u"\\***"), QStringLiteral(u"\\a***"),
                           QStringLiteral(u"\\ab***")}
            << QStringLiteral("ab");
        QTest::newRow("backspace is captured before it deletes")
            << QStringLiteral("ab\b\n")
            << QStringList{QStringLiteral(u"\\***"), QStringLiteral(u"\\a***"),
                           QStringLiteral(u"\\ab***"), QStringLiteral(u"\\a***")}
            << QStringLiteral("a");
    }
    void nameLagsOneKey()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, previews);
        QFETCH(QString, shown);
        text1()->setFocus();
        for (int i = 0; i < keys.size(); ++i) {
            typeKeys(keys.mid(i, 1));
            QCOMPARE(preview(), previews.at(i));
        }
        QCOMPARE(text1()->text(), shown);
        QCOMPARE(m_form->renameSettings().NameText, shown);
    }

    void optionUsesLastCapturedName()
    {
        text1()->setFocus();
        typeKeys(QStringLiteral("ab"));
        QTest::mouseClick(option(1), Qt::LeftButton);
        QCOMPARE(preview(), QStringLiteral(u"\\aA***"));
    }

    void enterAndEscPressNoButton()
    {
        text1()->setFocus();
        typeKeys(QStringLiteral("x\n"));
        QTest::keyClick(text1(), Qt::Key_Escape);
        QTest::keyClick(control(QStringLiteral("Command1")), Qt::Key_Return);
        QTest::keyClick(control(QStringLiteral("Command2")), Qt::Key_Escape);
        QVERIFY(m_desktop.events.isEmpty());
        QCOMPARE(m_desktop.ends, 0);
    }

    void convertRenamesListedFiles()
    {
        openWorkFolder();
        QTest::mouseClick(option(2), Qt::LeftButton);
        QTest::mouseClick(option(15), Qt::LeftButton);
        text1()->setFocus();
        typeKeys(QStringLiteral("x\n"));
        QTest::mouseClick(control(QStringLiteral("Command1")), Qt::LeftButton);
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:お知らせ")}));
        QCOMPARE(m_desktop.boxes.at(0).text, QStringLiteral(u"もう、終わったヨ!!"));
        QCOMPARE(m_root->contents("work/xB3a.txt"), QByteArray("work/a.txt"));
        QCOMPARE(m_root->contents("work/xB3b.txt"), QByteArray("work/b.txt"));
        // Nothing is refreshed: the list still shows the old names.
        QCOMPARE(control<platform::FileList>(QStringLiteral("File1"))->entry(0),
                 QByteArray("a.txt"));
        QCOMPARE(control<QLabel>(QStringLiteral("Label5"))->text(), QStringLiteral(u"\\xB3***"));
    }

    // Before any folder change the start folder's listed files are renamed,
    // and only those: a file made after the listing is not.
    void convertBeforeChoosingAFolder()
    {
        m_form.reset();
        startIn("work");
        m_root->make("work/c.txt");
        QTest::mouseClick(option(1), Qt::LeftButton);
        QTest::mouseClick(control(QStringLiteral("Command1")), Qt::LeftButton);
        QCOMPARE(m_desktop.boxes.size(), 1);
        QCOMPARE(m_desktop.boxes.at(0).text, QStringLiteral(u"もう、終わったヨ!!"));
        QCOMPARE(m_root->contents("work/Aa.txt"), QByteArray("work/a.txt"));
        QCOMPARE(m_root->contents("work/Ab.txt"), QByteArray("work/b.txt"));
        QVERIFY(m_root->exists("work/c.txt") && !m_root->exists("work/Ac.txt"));
        QVERIFY(m_form->browser().FolderPath().isEmpty());
        QVERIFY(control<QLabel>(QStringLiteral("Label2"))->text().isEmpty());
    }

    void bigFolderIsCappedAndRefused()
    {
        for (int i = 0; i < 32768; ++i)
            m_root->make(QByteArray("work/n") + QByteArray::number(i).rightJustified(5, '0'), "");
        openWorkFolder();
        QCOMPARE(control<QLabel>(QStringLiteral("Label1"))->text(), QStringLiteral("32767"));
        auto *file1 = control<platform::FileList>(QStringLiteral("File1"));
        QCOMPARE(file1->entry(0), QByteArray("a.txt"));
        QCOMPARE(file1->entry(32766), QByteArray("n32764"));
        QTest::mouseClick(option(1), Qt::LeftButton);
        QTest::mouseClick(control(QStringLiteral("Command1")), Qt::LeftButton);
        QVERIFY(m_desktop.boxes.at(0).text.contains(QStringLiteral("201")));
        QVERIFY(m_root->exists("work/a.txt") && !m_root->exists("work/Aa.txt"));
    }

    void menuAndMessages()
    {
        QMenu *menu = m_form->menuBar()->findChild<QMenu *>(QStringLiteral("Infor_File"));
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral(u"Information (&I)"));
        const QList<QAction *> items = menu->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QStringLiteral(u"バージョン情報 (&V)"));
        QCOMPARE(items[1]->text(), QStringLiteral(u"ヘルプ (&H)"));

        // A message changes nothing of what the user composed or chose.
        openWorkFolder();
        QTest::mouseClick(option(4), Qt::LeftButton);
        const QString before = preview();
        items[0]->trigger();
        items[1]->trigger();
        QCOMPARE(m_desktop.boxes.size(), 2);
        QCOMPARE(m_desktop.boxes[0].icon, platform::MessageIcon::None);
        QCOMPARE(m_desktop.boxes[0].title, QStringLiteral(u"　　バージョン 情報"));
        QCOMPARE(m_desktop.boxes[0].text,
                 QStringLiteral(
                     u"ミモザ File Name  Version 5.1    By K.Velluto  with Marrowby  Orvenna    "
                     u"https://github.com/mimoza-filename/mimoza-filename  "));
        QCOMPARE(m_desktop.boxes[1].icon, platform::MessageIcon::Question);
        QCOMPARE(m_desktop.boxes[1].title, QStringLiteral(u"　　ヘ　ル　プ　？"));
        QCOMPARE(
            m_desktop.boxes[1].text,
            QStringLiteral(
                u"別に有りません。ただ File name を入れたときは必ず リターンKey を押して下さい。"
                u"一応 html形式 の使い方 など見てください。"));
        QVERIFY(!m_desktop.events.contains(QStringLiteral("beep")));
        QCOMPARE(preview(), before);
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("work"));
        QCOMPARE(m_form->renameSettings().LetterCode, QStringLiteral("D"));
    }

    void menuByKeyboard()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
        auto *menu = m_form->menuBar()->findChild<QMenu *>(QStringLiteral("Infor_File"));
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_H);
        QTRY_COMPARE(m_desktop.boxes.size(), 1);
        QCOMPARE(m_desktop.boxes[0].title, QStringLiteral(u"　　ヘ　ル　プ　？"));
    }

    void resizeMovesNothing()
    {
        QList<QRect> before;
        const QList<QWidget *> all = m_form->centralWidget()->findChildren<QWidget *>();
        for (QWidget *w : all)
            before.append(w->geometry());
        m_form->resize(m_form->size() + QSize(200, 150));
        QTRY_COMPARE(m_form->centralWidget()->width(), 877);
        for (qsizetype i = 0; i < all.size(); ++i)
            QCOMPARE(all[i]->geometry(), before[i]);
    }

    void captionsHaveJapaneseGlyphs()
    {
        // Every character of every caption can be drawn by the control's font
        // (its fallbacks included), so no caption shows empty boxes.
        const QList<QWidget *> all = m_form->findChildren<QWidget *>();
        for (QWidget *w : all) {
            QString text;
            if (auto *label = qobject_cast<QLabel *>(w))
                text = label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                text = button->text();
            else if (auto *frame = qobject_cast<QGroupBox *>(w))
                text = frame->title();
            const QFontMetrics metrics(w->font());
            for (const char32_t c : text.toUcs4())
                QVERIFY2(metrics.inFontUcs4(c),
                         qPrintable(w->objectName() + u' ' + QString::fromUcs4(&c, 1)));
        }
        const QString gothic = QFontInfo(control(QStringLiteral("Label7"))->font()).family();
        QVERIFY2(gothic == QLatin1String("IPAPGothic") ||
                     gothic == QStringLiteral(u"ＭＳ Ｐゴシック"),
                 qPrintable(gothic));
    }

    void finishButtonEndsAtOnce()
    {
        QTest::mouseClick(control(QStringLiteral("Command2")), Qt::LeftButton);
        QCOMPARE(m_desktop.ends, 1);
        QVERIFY(m_desktop.boxes.isEmpty());
    }
};

QTEST_MAIN(FormTest)
#include "test_form.moc"
