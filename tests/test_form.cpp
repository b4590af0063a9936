// The window as a user meets it: real widgets under the offscreen platform,
// driven by QTest's keys and clicks, renaming real files.
#include "core/AsideNotice.h"
#include "ui/Form1.h"
#include "ui/FormLayout.h"
#include "ui/InfoMessages.h"

#include "platform/files/ErrorText.h"
#include "platform/files/Message.h"
#include "platform/files/SystemCalls.h"
#include "platform/widgets/Announcer.h"
#include "platform/widgets/ClassicStyle.h"
#include "platform/widgets/DriveList.h"
#include "platform/widgets/FileList.h"
#include "platform/widgets/FolderList.h"
#include "platform/widgets/InterfaceFace.h"
#include "platform/widgets/NameBox.h"
#include "platform/widgets/ToolkitTexts.h"

#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

namespace {

// A key bound as a shortcut presses its button a moment after the key (an
// animated click, 100 ms in Qt's buttons): a check that a key pressed
// nothing lets the events of this long pass first. The click's timer is due
// before the wait ends, so a busy machine delays it but cannot skip it.
constexpr int SettleMs = 300;

// WCAG 2 relative luminance and contrast ratio.
double luminance(QColor c)
{
    auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
int countColour(const QImage &image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb();
    return n;
}
// The colour that covers most of the image: a control's face.
QColor mostCommonColour(const QImage &image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    return QColor(std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) {
                      return a.second < b.second;
                  })->first);
}
QImage shot(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A dark desktop as users have it: light text on dark faces everywhere.
QPalette darkPalette()
{
    QPalette dark;
    const QColor face(0x35, 0x35, 0x35), base(0x24, 0x24, 0x24), ink(0xF0, 0xF0, 0xF0);
    for (const QPalette::ColorGroup g :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(g, QPalette::Window, face);
        dark.setColor(g, QPalette::Button, face);
        dark.setColor(g, QPalette::Base, base);
        dark.setColor(g, QPalette::AlternateBase, face);
        dark.setColor(g, QPalette::WindowText, ink);
        dark.setColor(g, QPalette::ButtonText, ink);
        dark.setColor(g, QPalette::Text, ink);
        dark.setColor(g, QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
        dark.setColor(g, QPalette::HighlightedText, Qt::black);
        dark.setColor(g, QPalette::Light, QColor(0x50, 0x50, 0x50));
        dark.setColor(g, QPalette::Mid, QColor(0x28, 0x28, 0x28));
        dark.setColor(g, QPalette::Dark, QColor(0x18, 0x18, 0x18));
    }
    return dark;
}

// One thing that happens to the name box, and what it leaves: an input
// method's event (composition and commit, with the range the commit
// replaces relative to the caret), or Enter, or an undo; then the names
// captured in the order they were reported, the box's text with "|" at the
// caret, and the preview.
struct NameBoxStep {
    QString preedit = {};
    QString commit = {};
    int from = 0;
    int length = 0;
    bool enter = false;
    bool undo = false;
    QStringList captured = {};
    QString box = {};
    QString preview = {};
};

// Puts a text into the box: "|" marks the caret, "[...]" a selection.
void placeText(QLineEdit *box, const QString &marked)
{
    const qsizetype open = marked.indexOf(u'['), close = marked.indexOf(u']');
    const qsizetype caret = marked.indexOf(u'|');
    box->setText(QString(marked).remove(u'|').remove(u'[').remove(u']'));
    if (open >= 0)
        box->setSelection(int(open), int(close - open - 1));
    else
        box->setCursorPosition(int(caret));
}
QString withCaret(const QLineEdit *box)
{
    return box->text().insert(box->cursorPosition(), u'|');
}

// The desktops the menus were seen on: a palette and a style. An invalid
// palette is the style's own.
struct Theme {
    QString style;
    QPalette palette;
};

// A palette of qt6ct's colour schemes (the roles in QPalette's order), as
// qt6ct hands it to every program on the desktop.
QPalette qt6ctPalette(const QString &scheme)
{
    const QSettings file(QStringLiteral("/usr/share/qt6ct/colors/%1.conf").arg(scheme),
                         QSettings::IniFormat);
    QPalette palette;
    const std::pair<QPalette::ColorGroup, const char *> groups[] = {
        {QPalette::Active, "ColorScheme/active_colors"},
        {QPalette::Inactive, "ColorScheme/inactive_colors"},
        {QPalette::Disabled, "ColorScheme/disabled_colors"}};
    for (const auto &[group, key] : groups) {
        const QStringList colours = file.value(QLatin1String(key)).toStringList();
        for (int role = 0; role < colours.size() && role < QPalette::NColorRoles; ++role)
            palette.setColor(group, QPalette::ColorRole(role), QColor(colours[role].trimmed()));
    }
    return palette;
}

// The palette Qt takes from GTK's Adwaita:dark theme.
QPalette gtkAdwaitaDarkPalette()
{
    QPalette dark = darkPalette();
    for (const QPalette::ColorGroup g :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(g, QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(g, QPalette::Base, QColor(0x2D, 0x2D, 0x2D));
        dark.setColor(g, QPalette::Text, QColor(0xEE, 0xEE, 0xEC));
        dark.setColor(g, QPalette::WindowText, QColor(0xEE, 0xEE, 0xEC));
        dark.setColor(g, QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
        dark.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    return dark;
}

// How far the text in rect of image stands out from its face: the face is
// the commonest colour there, the ink the colour of at least a few pixels
// that stands out most.
double inkContrast(const QImage &image, const QRect &rect)
{
    const QImage part = image.copy(rect);
    const QColor face = mostCommonColour(part);
    std::map<QRgb, int> counts;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            ++counts[part.pixel(x, y)];
    double best = 1.0;
    for (const auto &[colour, n] : counts)
        if (n >= 4)
            best = std::max(best, contrast(QColor(colour), face));
    return best;
}

// The pixels that differ between two images of one size, by row.
std::map<int, int> changedPixelsByRow(const QImage &a, const QImage &b)
{
    std::map<int, int> rows;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++rows[y];
    return rows;
}

// An input method as IBus and fcitx5 behave: a control that loses the focus
// first gets the composition open in it committed, while the focus is still
// there.
class CommitOnFocusLoss : public QObject {
public:
    QString composing;

protected:
    bool eventFilter(QObject *control, QEvent *event) override
    {
        if (event->type() == QEvent::FocusAboutToChange && !composing.isEmpty()) {
            QInputMethodEvent commit;
            commit.setCommitString(std::exchange(composing, QString()));
            QApplication::sendEvent(control, &commit);
        }
        return false;
    }
};

// Holds the first rename of a batch, on the batch's thread, until the window
// has been sent the case's input and has painted since. A batch that holds
// the window's thread never sees that paint: the rename then goes on after
// ten seconds and the case fails.
struct RenameGate {
    QObject *context = nullptr;          // the window, for the call below
    std::function<void()> atFirstRename; // run on the window's thread
    QSemaphore painted;
    std::atomic<int> renames = 0;
    std::atomic<bool> heldUntilPainted = false;
};
RenameGate *g_gate = nullptr;

int gatedRenameat2(int fromFd, const char *from, int toFd, const char *to, unsigned int flags)
{
    if (g_gate->renames++ == 0) {
        QMetaObject::invokeMethod(g_gate->context, g_gate->atFirstRename, Qt::QueuedConnection);
        g_gate->heldUntilPainted = g_gate->painted.tryAcquire(1, 10000);
    }
    return platform::realSystemCalls().renameat2(fromFd, from, toFd, to, flags);
}

// Releases the gate at the first paint of the watched widget once armed.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QSemaphore &painted) : m_painted(painted) {}
    bool armed = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (armed && event->type() == QEvent::Paint) {
            armed = false;
            m_painted.release();
        }
        return false;
    }

private:
    QSemaphore &m_painted;
};

} // namespace

Q_DECLARE_METATYPE(NameBoxStep)
Q_DECLARE_METATYPE(Theme)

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
        const QModelIndexList found =
            dir1->model()->match(dir1->model()->index(0, 0), Qt::DisplayRole,
                                 QStringLiteral("work"), -1, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        const QPoint at = dir1->visualRect(found[0]).center();
        QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, at);
        QTest::keyClick(dir1, Qt::Key_Return);
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("work"));
    }

    // Types keys into Text1: a character types itself; \n is Enter, \b
    // Backspace, and the arrows and the symbols below keys that type nothing.
    void typeKeys(const QString &keys)
    {
        static const std::map<char16_t, Qt::Key> named{
            {u'\n', Qt::Key_Return}, {u'\b', Qt::Key_Backspace}, {u'←', Qt::Key_Left},
            {u'→', Qt::Key_Right},   {u'↑', Qt::Key_Up},         {u'↓', Qt::Key_Down},
            {u'⇤', Qt::Key_Home},    {u'⇥', Qt::Key_End},        {u'⇧', Qt::Key_Shift},
            {u'⌃', Qt::Key_Control}, {u'⇪', Qt::Key_CapsLock},   {u'⎀', Qt::Key_Insert}};
        for (const QChar c : keys) {
            if (const auto key = named.find(c.unicode()); key != named.end())
                QTest::keyClick(text1(), key->second);
            else
                QTest::keyClick(text1(), c.toLatin1());
        }
    }

    // One thing a user does to the window, sent as the desktop would.
    void sendDuringBatch(const QString &input)
    {
        if (input == QLatin1String("click on an option")) {
            QTest::mouseClick(option(2), Qt::LeftButton);
        } else if (input == QLatin1String("keys in the name box")) {
            typeKeys(QStringLiteral("z\n"));
        } else if (input == QLatin1String("input method text in the name box")) {
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral(u"ず"));
            QApplication::sendEvent(text1(), &commit);
        } else if (input == QLatin1String("the name box's menu")) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5),
                                   text1()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(text1(), &menu);
        } else if (input == QLatin1String("click on the convert button")) {
            QTest::mouseClick(control(QStringLiteral("Command1")), Qt::LeftButton);
        } else if (input == QLatin1String("Enter on the convert button")) {
            QTest::keyClick(control(QStringLiteral("Command1")), Qt::Key_Return);
        } else if (input == QLatin1String("click on the finish button")) {
            QTest::mouseClick(control(QStringLiteral("Command2")), Qt::LeftButton);
        } else if (input == QLatin1String("Alt+I for the menu")) {
            QTest::keyClick(m_form.get(), Qt::Key_I, Qt::AltModifier);
        } else if (input == QLatin1String("the desktop closes the window")) {
            m_form->windowHandle()->close();
        } else if (input == QLatin1String("a press by no input event")) {
            // As a screen reader presses a button.
            control<QPushButton>(QStringLiteral("Command1"))->click();
        } else {
            QFAIL("no such input");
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

    void windowMatchesDesign()
    {
        QCOMPARE(m_form->centralWidget()->geometry().size(), QSize(677, 421));
        QCOMPARE(m_form->centralWidget()->palette().color(QPalette::Window), QColor(0xFFFFE0));
        QCOMPARE(m_form->centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(68, 111));
        // Where Label7 reaches into Text1, Text1 is on top.
        QCOMPARE(m_form->centralWidget()->childAt(QPoint(200, 376)),
                 control(QStringLiteral("Text1")));
    }

    // Each control's caption, font (pixel height at 96 dpi, weight) and
    // colours, written out here rather than read from the table the window
    // is built from; places and sizes are in layoutInPixels. A colour of -1
    // is the system's own or none set (coloursHoldOnDarkThemes looks at
    // those).
    void layoutMatchesTable_data()
    {
        QTest::addColumn<QString>("caption"); // null: the control has none
        QTest::addColumn<int>("pixelHeight");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("background");
        QTest::addColumn<int>("text");
        const auto row = [](const char *name, const char16_t *caption, int pixelHeight, bool bold,
                            int background, int text) {
            QTest::newRow(name) << (caption ? QString::fromUtf16(caption) : QString())
                                << pixelHeight << bold << background << text;
        };
        const int none = -1;
        row("Drive1", nullptr, 18, true, 0xFFE0C0, 0x0000FF);
        row("Dir1", nullptr, 18, true, 0xFFE0C0, 0x0000FF);
        row("File1", nullptr, 18, true, 0xC0FFFF, 0x000000);
        row("Command1", u"変　　換", 18, true, none, none);
        row("Command2", u"お　わ　り", 18, true, 0xC0C0C0, none);
        row("Label1", nullptr, 23, true, 0xC0FFFF, 0xFF0000);
        row("Label2", nullptr, 18, true, 0xFFE0C0, 0x0000FF);
        row("Label3", u"ディレクトリー アドレス", 20, true, 0xFFE0C0, 0x800080);
        row("Label4", u"件 数", 20, true, 0xFFE0C0, 0x800080);
        row("Frame1", u"File Name  1", 12, false, 0xC0FFC0, 0xFF0000);
        row("Frame2", u"File Name  2", 12, false, 0xC0FFFF, 0xFF0000);
        const char16_t *letters[] = {u" A", u" B", u" C", u" D",  u" E",
                                     u" F", u" G", u" H", u"  I", u" J "};
        for (int n = 1; n <= 10; ++n)
            row(qPrintable(QStringLiteral("Option%1").arg(n)), letters[n - 1], 23, false, 0xC0FFC0,
                0xFF0000);
        row("Option11", u" PASS", 24, false, 0xC0FFC0, none);
        const char16_t *digits[] = {u" 0", u" 1", u" 2", u" 3", u" 4",
                                    u" 5", u" 6", u" 7", u" 8", u" 9"};
        for (int n = 12; n <= 21; ++n)
            row(qPrintable(QStringLiteral("Option%1").arg(n)), digits[n - 12], 23, false, 0xC0FFFF,
                0xFF0000);
        row("Option22", u" PASS", 24, false, 0xC0FFFF, none);
        row("Label5", nullptr, 16, true, 0xFFC0C0, 0x0000FF);
        row("Label6", u"出来あがりファイルネーム", 19, true, 0xFFC0C0, 0x800080);
        row("Text1", nullptr, 16, true, 0xFFC0C0, 0x0000FF);
        row("Label7", u"追加するFileName　最後に(Enter)を押す", 18, false, 0xFFFFE0, 0xFF0000);
        row("Label8", u"変換されるFile", 19, true, 0xC0FFFF, 0xC000C0);
    }
    void layoutMatchesTable()
    {
        QFETCH(QString, caption);
        QFETCH(int, pixelHeight);
        QFETCH(bool, bold);
        QFETCH(int, background);
        QFETCH(int, text);
        QWidget *w = control(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(w->isVisible() && w->isEnabled());
        QCOMPARE(w->font().pixelSize(), pixelHeight);
        QCOMPARE(w->font().bold(), bold);
        // A list or a text box shows its colours on its base; the rest on
        // their own face.
        const bool onBase = qobject_cast<QAbstractScrollArea *>(w) ||
                            qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w);
        if (background != -1)
            QCOMPARE(w->palette().color(onBase ? QPalette::Base : w->backgroundRole()),
                     QColor(QRgb(background)));
        if (text != -1)
            QCOMPARE(w->palette().color(onBase && !qobject_cast<QComboBox *>(w)
                                            ? QPalette::Text
                                            : w->foregroundRole()),
                     QColor(QRgb(text)));
        if (auto *label = qobject_cast<QLabel *>(w))
            QCOMPARE(label->text(), caption);
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(button->text(), caption);
        else if (auto *frame = qobject_cast<QGroupBox *>(w))
            QCOMPARE(frame->title(), caption);
        else
            QVERIFY(caption.isNull());
        // Displays keep their shown text as their name and describe themselves.
        const bool display = qobject_cast<QLabel *>(w) && caption.isNull();
        QVERIFY(w->accessibleName().isEmpty() == display);
        if (display)
            QVERIFY(!w->accessibleDescription().isEmpty());
    }

    void tabCycle()
    {
        const QStringList cycle{
            QStringLiteral("Drive1"),   QStringLiteral("Dir1"),     QStringLiteral("File1"),
            QStringLiteral("Command1"), QStringLiteral("Command2"), QStringLiteral("Option11"),
            QStringLiteral("Option22"), QStringLiteral("Text1"),    QStringLiteral("Drive1")};
        for (int i = 1; i < cycle.size(); ++i) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            QCOMPARE(focused()->objectName(), cycle[i]);
        }
        for (int i = cycle.size() - 2; i >= 0; --i) {
            QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(focused()->objectName(), cycle[i]);
        }
        // A group is entered at its selected button.
        QTest::mouseClick(option(3), Qt::LeftButton);
        control(QStringLiteral("Command2"))->setFocus();
        QTest::keyClick(focused(), Qt::Key_Tab);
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
        // Cursor keys, bare modifiers and other keys that type nothing are not
        // key presses: the preview stays one typed key behind.
        QTest::newRow("keys that type nothing")
            << QStringLiteral(u"ab←⇧→⇤⇥↑↓⌃⇪⎀\n")
            << QStringList{QStringLiteral(u"\\***"),  QStringLiteral(u"\\a***"),
                           QStringLiteral(u"\\a***"), QStringLiteral(u"\\a***"),
                           QStringLiteral(u"\\a***"), QStringLiteral(u"\\a***"),
                           QStringLiteral(u"\\a***"), QStringLiteral(u"\\a***"),
                           QStringLiteral(u"\\a***"), QStringLiteral(u"\\a***"),
                           QStringLiteral(u"\\a***"), QStringLiteral(u"\\a***"),
                           QStringLiteral(u"\\ab***")}
            << QStringLiteral("ab");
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

    // Text that an input method commits counts as typed, one key press per
    // character, each captured before it goes in; the composition never
    // counts. So the name lags one character behind, and Enter completes it.
    void inputMethodCommitsLagOneCharacter_data()
    {
        using namespace Qt::StringLiterals;
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<NameBoxStep>>("steps");
        QTest::newRow("composing only") << u"|"_s
                                        << QList<NameBoxStep>{
                                               {.preedit = u"み"_s, .box = u"|"_s},
                                               {.preedit = u"みもざ"_s, .box = u"|"_s},
                                               {.preedit = u"ミモザ"_s, .box = u"|"_s},
                                               {.box = u"|"_s}, // the composition is given up
                                           };
        QTest::newRow("several characters, then Enter")
            << u"|"_s
            << QList<NameBoxStep>{
                   {.preedit = u"みもざ"_s, .box = u"|"_s},
                   {.commit = u"ミモザ"_s,
                    .captured = {u""_s, u"ミ"_s, u"ミモ"_s},
                    .box = u"ミモザ|"_s,
                    .preview = u"\\ミモ***"_s},
                   {.enter = true,
                    .captured = {u"ミモザ"_s},
                    .box = u"ミモザ|"_s,
                    .preview = u"\\ミモザ***"_s},
               };
        QTest::newRow("after typed text, and inside it") << u"a|d"_s
                                                         << QList<NameBoxStep>{
                                                                {.commit = u"漢字"_s,
                                                                 .captured = {u"ad"_s, u"a漢d"_s},
                                                                 .box = u"a漢字|d"_s,
                                                                 .preview = u"\\a漢d***"_s},
                                                            };
        // The name erased by selecting it is what the first character sees,
        // and never what Enter takes.
        QTest::newRow("replaces the selected name") << u"[ミモザ]"_s
                                                    << QList<NameBoxStep>{
                                                           {.commit = u"太郎"_s,
                                                            .captured = {u"ミモザ"_s, u"太"_s},
                                                            .box = u"太郎|"_s,
                                                            .preview = u"\\太***"_s},
                                                           {.enter = true,
                                                            .captured = {u"太郎"_s},
                                                            .box = u"太郎|"_s,
                                                            .preview = u"\\太郎***"_s},
                                                       };
        QTest::newRow("replaces part of the text") << u"a[bc]d"_s
                                                   << QList<NameBoxStep>{
                                                          {.commit = u"XY"_s,
                                                           .captured = {u"abcd"_s, u"aXd"_s},
                                                           .box = u"aXY|d"_s,
                                                           .preview = u"\\aXd***"_s},
                                                      };
        // Reconversion: the input method replaces text before the caret.
        QTest::newRow("replaces a range before the caret")
            << u"xかな|"_s
            << QList<NameBoxStep>{
                   {.commit = u"仮名"_s,
                    .from = -2,
                    .length = 2,
                    .captured = {u"xかな"_s, u"x仮"_s},
                    .box = u"x仮名|"_s,
                    .preview = u"\\x仮***"_s},
               };
        QTest::newRow("brings the next composition") << u"|"_s
                                                     << QList<NameBoxStep>{
                                                            {.preedit = u"ご"_s,
                                                             .commit = u"日本"_s,
                                                             .captured = {u""_s, u"日"_s},
                                                             .box = u"日本|"_s,
                                                             .preview = u"\\日***"_s},
                                                            {.commit = u"語"_s,
                                                             .captured = {u"日本"_s},
                                                             .box = u"日本語|"_s,
                                                             .preview = u"\\日本***"_s},
                                                            {.enter = true,
                                                             .captured = {u"日本語"_s},
                                                             .box = u"日本語|"_s,
                                                             .preview = u"\\日本語***"_s},
                                                        };
        // One character, two UTF-16 units: never split.
        QTest::newRow("a character beyond the basic plane") << u"|"_s
                                                            << QList<NameBoxStep>{
                                                                   {.commit = u"𠮷野"_s,
                                                                    .captured = {u""_s, u"𠮷"_s},
                                                                    .box = u"𠮷野|"_s,
                                                                    .preview = u"\\𠮷***"_s},
                                                               };
        // Undo takes back the whole commit, as it does a run of typed keys.
        QTest::newRow("undone at once")
            << u"ab|"_s
            << QList<NameBoxStep>{
                   {.commit = u"漢字"_s,
                    .captured = {u"ab"_s, u"ab漢"_s},
                    .box = u"ab漢字|"_s,
                    .preview = u"\\ab漢***"_s},
                   {.undo = true, .box = u"ab|"_s, .preview = u"\\ab漢***"_s},
               };
    }
    void inputMethodCommitsLagOneCharacter()
    {
        QFETCH(QString, start);
        QFETCH(QList<NameBoxStep>, steps);
        text1()->setFocus();
        placeText(text1(), start);
        QStringList captured;
        connect(text1(), &platform::NameBox::keyPressed, m_form.get(),
                [&] { captured.append(m_form->renameSettings().NameText); });
        for (const NameBoxStep &step : steps) {
            captured.clear();
            if (step.enter) {
                QTest::keyClick(text1(), Qt::Key_Return);
            } else if (step.undo) {
                text1()->undo();
            } else {
                // As input methods send it: the composition underlined, the
                // caret at its end.
                QList<QInputMethodEvent::Attribute> attributes;
                if (!step.preedit.isEmpty()) {
                    QTextCharFormat underline;
                    underline.setFontUnderline(true);
                    attributes = {
                        {QInputMethodEvent::TextFormat, 0, int(step.preedit.size()), underline},
                        {QInputMethodEvent::Cursor, int(step.preedit.size()), 1}};
                }
                QInputMethodEvent event(step.preedit, attributes);
                event.setCommitString(step.commit, step.from, step.length);
                QApplication::sendEvent(text1(), &event);
            }
            QCOMPARE(captured, step.captured);
            QCOMPARE(withCaret(text1()), step.box);
            QCOMPARE(preview(), step.preview);
        }
    }

    // A click on 変　　換 renames with the name the preview showed before the
    // click. The press takes the focus from the name box, and the input method
    // commits what was being composed there: when that changes the name, the
    // click renames nothing and the preview shows the new name; the next
    // click (or a key, which moves nothing) renames with it. The clicks come
    // through the window, as the mouse's do.
    void clickDuringCompositionRenamesOnlyWhatWasShown_data()
    {
        QTest::addColumn<QString>("box"); // after typing ab and Enter: "|" caret, "[...]" selection
        QTest::addColumn<QString>("composing");  // when the click comes
        QTest::addColumn<bool>("releasedOff");   // the press is let go off the button, then Space
        QTest::addColumn<QString>("preview");    // after the first click
        QTest::addColumn<QString>("prefix");     // the first click's; empty: it renamed nothing
        QTest::addColumn<QString>("nextPrefix"); // the next click's, after one that renamed nothing
        using namespace Qt::StringLiterals;
        QTest::newRow("nothing composed")
            << u"ab|"_s << QString() << false << u"\\ab***"_s << u"ab"_s << QString();
        QTest::newRow("composed over the selected name")
            << u"[ab]"_s << u"はな"_s << false << u"\\は***"_s << QString() << u"は"_s;
        QTest::newRow("composed after the name")
            << u"ab|"_s << u"はな"_s << false << u"\\abは***"_s << QString() << u"abは"_s;
        // The first committed character sees the name as it was.
        QTest::newRow("one character: the name stays")
            << u"ab|"_s << u"は"_s << false << u"\\ab***"_s << u"ab"_s << QString();
        QTest::newRow("let go off the button, then Space")
            << u"[ab]"_s << u"はな"_s << true << u"\\は***"_s << u"は"_s << QString();
    }
    void clickDuringCompositionRenamesOnlyWhatWasShown()
    {
        QFETCH(QString, box);
        QFETCH(QString, composing);
        QFETCH(bool, releasedOff);
        QFETCH(QString, preview);
        QFETCH(QString, prefix);
        QFETCH(QString, nextPrefix);
        openWorkFolder();
        text1()->setFocus();
        typeKeys(QStringLiteral("ab\n"));
        placeText(text1(), box);
        CommitOnFocusLoss inputMethod;
        text1()->installEventFilter(&inputMethod);
        if (!composing.isEmpty()) {
            QInputMethodEvent event(composing, {});
            QApplication::sendEvent(text1(), &event);
            inputMethod.composing = composing;
        }
        QCOMPARE(this->preview(), QStringLiteral(u"\\ab***"));

        QWidget *convert = control(QStringLiteral("Command1"));
        QWindow *window = m_form->windowHandle();
        const QPoint on = convert->mapTo(m_form.get(), convert->rect().center());
        const auto renamedWith = [this](const QString &name) {
            const QStringList want =
                name.isEmpty()
                    ? QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}
                    : QStringList{name + QStringLiteral("a.txt"), name + QStringLiteral("b.txt")};
            return QDir(QFile::decodeName(m_root->file("work"))).entryList(QDir::Files) == want;
        };
        if (releasedOff) {
            QTest::mousePress(window, Qt::LeftButton, {}, on);
            QTest::mouseRelease(window, Qt::LeftButton, {}, on - QPoint(0, 100));
            QCOMPARE(focused(), convert);
            QTest::keyClick(convert, Qt::Key_Space);
        } else {
            QTest::mouseClick(window, Qt::LeftButton, {}, on);
        }
        QCOMPARE(this->preview(), preview);
        QVERIFY(renamedWith(prefix));
        QCOMPARE(m_desktop.boxes.size(), prefix.isEmpty() ? 0 : 1);
        if (prefix.isEmpty()) {
            QVERIFY(m_desktop.events.isEmpty());
            QTest::mouseClick(window, Qt::LeftButton, {}, on);
            QVERIFY(renamedWith(nextPrefix));
            QCOMPARE(m_desktop.boxes.size(), 1);
        }
        QCOMPARE(m_desktop.boxes.at(0).text, QStringLiteral(u"もう、終わったヨ!!"));
    }

    // Enter in the name box only completes the name, and Esc ends nothing,
    // wherever the focus is: the window has no default or cancel button.
    void enterAndEscPressNoButton()
    {
        text1()->setFocus();
        typeKeys(QStringLiteral("x\n"));
        QTest::keyClick(text1(), Qt::Key_Enter);
        for (const char *name :
             {"Text1", "Drive1", "Dir1", "File1", "Command1", "Command2", "Option11", "Option22"}) {
            control(QString::fromLatin1(name))->setFocus();
            QTest::keyClick(focused(), Qt::Key_Escape);
        }
        QTest::qWait(SettleMs);
        QVERIFY(m_desktop.events.isEmpty());
        QCOMPARE(m_desktop.ends, 0);
        QVERIFY(m_form->isVisible());
        QCOMPARE(preview(), QStringLiteral(u"\\x***"));
    }

    // What a click or a key on a control chooses or presses: the controls
    // that raised a click, where the focus ends, and the preview.
    void controlsAnswer_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");   // 0: a mouse click at `at`
        QTest::addColumn<bool>("held"); // the key repeats while held down
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QStringList>("clicked");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("preview");
        const QString none;
        auto row = [](const char *name, const char *target, int key, QPoint at,
                      const QStringList &clicked, const char *focus, const QString &preview,
                      bool held = false) {
            QTest::newRow(name) << QString::fromLatin1(target) << key << held << at << clicked
                                << QString::fromLatin1(focus) << preview;
        };
        // Option11 is 103 x 34: its caption ends far left of its right edge.
        row("click right of PASS", "Option11", 0, {98, 17}, {QStringLiteral("Option11")},
            "Option11", QStringLiteral(u"\\***"));
        row("click right of a letter", "Option3", 0, {47, 5}, {QStringLiteral("Option3")},
            "Option3", QStringLiteral(u"\\C***"));
        row("Down from PASS wraps to A", "Option11", Qt::Key_Down, {}, {QStringLiteral("Option1")},
            "Option1", QStringLiteral(u"\\A***"));
        row("Up from A wraps to PASS", "Option1", Qt::Key_Up, {}, {QStringLiteral("Option11")},
            "Option11", QStringLiteral(u"\\***"));
        row("Right from E goes on to F in tab order", "Option5", Qt::Key_Right, {},
            {QStringLiteral("Option6")}, "Option6", QStringLiteral(u"\\F***"));
        row("Left from 0 wraps to its own PASS", "Option12", Qt::Key_Left, {},
            {QStringLiteral("Option22")}, "Option22", QStringLiteral(u"\\***"));
        row("Down from the digits' PASS wraps to 0", "Option22", Qt::Key_Down, {},
            {QStringLiteral("Option12")}, "Option12", QStringLiteral(u"\\0***"));
        row("Enter on the convert button", "Command1", Qt::Key_Return, {},
            {QStringLiteral("Command1")}, "Command1", none);
        row("keypad Enter on the finish button", "Command2", Qt::Key_Enter, {},
            {QStringLiteral("Command2")}, "Command2", none);
        row("Space on the convert button", "Command1", Qt::Key_Space, {},
            {QStringLiteral("Command1")}, "Command1", none);
        row("held Enter presses once", "Command1", Qt::Key_Return, {}, {QStringLiteral("Command1")},
            "Command1", none, true);
        row("Enter in Text1 presses no button", "Text1", Qt::Key_Return, {}, {}, "Text1",
            QStringLiteral(u"\\***"));
        row("Esc in Text1 presses no button", "Text1", Qt::Key_Escape, {}, {}, "Text1",
            QStringLiteral(u"\\***"));
        row("Esc on the finish button presses nothing", "Command2", Qt::Key_Escape, {}, {},
            "Command2", none);
    }
    void controlsAnswer()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(bool, held);
        QFETCH(QPoint, at);
        QFETCH(QStringList, clicked);
        QFETCH(QString, focus);
        QFETCH(QString, preview);
        QStringList seen;
        const QList<QAbstractButton *> buttons =
            m_form->centralWidget()->findChildren<QAbstractButton *>();
        for (QAbstractButton *button : buttons)
            connect(button, &QAbstractButton::clicked, m_form.get(),
                    [&seen, button] { seen.append(button->objectName()); });
        // Pressed buttons are not run: the recording desktop answers them.
        QWidget *w = control(target);
        w->setFocus(Qt::OtherFocusReason);
        if (key == 0) {
            QTest::mouseClick(w, Qt::LeftButton, {}, at);
        } else if (held) {
            for (const bool repeat : {false, true, true, true}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
                QApplication::sendEvent(w, &press);
            }
            QTest::keyRelease(w, Qt::Key(key));
        } else {
            QTest::keyClick(w, Qt::Key(key));
        }
        QTest::qWait(SettleMs);
        QCOMPARE(seen, clicked);
        QCOMPARE(focused()->objectName(), focus);
        QCOMPARE(this->preview(), preview);
        // The button that has the focus is the chosen one, and each frame
        // keeps one chosen button.
        if (auto *chosen = qobject_cast<QRadioButton *>(QApplication::focusWidget()))
            QVERIFY(chosen->isChecked());
        for (const char *frame : {"Frame1", "Frame2"}) {
            const QList<QRadioButton *> options =
                control(QString::fromLatin1(frame))->findChildren<QRadioButton *>();
            QCOMPARE(std::count_if(options.begin(), options.end(),
                                   [](QRadioButton *o) { return o->isChecked(); }),
                     1);
        }
    }

    // Every control that takes the focus shows it, also when the focus came
    // by no key (as on Drive1 at start): some pixels change to an ink that
    // stands out from the control's face by at least 3:1.
    void focusIsVisible_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"Drive1", "Dir1", "File1", "Command1", "Command2", "Option11",
                                 "Option3", "Option22", "Option16", "Text1"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void focusIsVisible()
    {
        QFETCH(QString, name);
        QWidget *w = control(name);
        QColor face = Qt::white; // Command1's system window colour
        for (const ui::ControlRow &row : ui::Form1Controls)
            if (name == QLatin1String(row.name) && row.background.role == ui::Colour::Rgb)
                face = QColor(row.background.rgb);
        control(name == u"Drive1" ? QStringLiteral("Text1") : QStringLiteral("Drive1"))
            ->setFocus(Qt::OtherFocusReason);
        const QImage without = shot(w);
        w->setFocus(Qt::OtherFocusReason);
        QVERIFY(w->hasFocus());
        const QImage with = shot(w);
        int marked = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                marked += with.pixel(x, y) != without.pixel(x, y) &&
                          contrast(with.pixelColor(x, y), face) >= 3.0;
        QVERIFY2(marked >= 40, qPrintable(QStringLiteral("%1 marked pixels").arg(marked)));
    }

    // The window keeps the design's colours, and the classic light ones
    // where the design names the system's, under a dark desktop palette and
    // any style: each control's face, and its caption drawn in
    // exactly its colour, which for the system's text colour stands out by
    // at least 4.5:1.
    void coloursHoldOnDarkThemes_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("Windows style") << QStringLiteral("Windows");
        QTest::newRow("Fusion style") << QStringLiteral("Fusion");
        QTest::newRow("Adwaita-Dark style") << QStringLiteral("Adwaita-Dark");
    }
    void coloursHoldOnDarkThemes()
    {
        QFETCH(QString, style);
        if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive))
            MIMOZA_SKIP("style not installed (adwaita-qt6; scripts/deps.sh test installs it)");
        const QPalette before = QApplication::palette();
        const QString styleBefore = QApplication::style()->name();
        auto restore = qScopeGuard([&] {
            QApplication::setStyle(styleBefore);
            QApplication::setPalette(before);
        });
        QApplication::setStyle(style);
        QApplication::setPalette(darkPalette());
        m_drives.list.append({QStringLiteral("/"),
                              QStringLiteral(u"SYSTEM ディスク")}); // a second drive to drop down
        m_form.reset();
        startIn("");
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));

        struct Check {
            const char *name;
            QRgb back, text;
            bool system; // the text colour is the system's
        };
        const Check checks[] = {
            {"Option11", 0xC0FFC0, 0x000000, true},  {"Option22", 0xC0FFFF, 0x000000, true},
            {"Command1", 0xFFFFFF, 0x000000, true},  {"Command2", 0xC0C0C0, 0x000000, true},
            {"Drive1", 0xFFE0C0, 0x0000FF, false},   {"Option1", 0xC0FFC0, 0xFF0000, false},
            {"Option21", 0xC0FFFF, 0xFF0000, false}, {"Label7", 0xFFFFE0, 0xFF0000, false},
            {"Label3", 0xFFE0C0, 0x800080, false},   {"Label8", 0xC0FFFF, 0xC000C0, false},
        };
        for (const Check &c : checks) {
            const QImage image = shot(control(QString::fromLatin1(c.name)));
            QCOMPARE(mostCommonColour(image), QColor(c.back));
            QVERIFY2(countColour(image, QColor(c.text)) >= 10, c.name);
            if (c.system)
                QVERIFY2(contrast(QColor(c.text), QColor(c.back)) >= 4.5, c.name);
        }

        // The drive list's drop-down: the chosen drive white on navy, the
        // other blue on the list's own face.
        auto *drive1 = control<platform::DriveList>(QStringLiteral("Drive1"));
        drive1->showPopup();
        QWidget *popup = drive1->view()->window();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        const QImage list = shot(drive1->view()->viewport());
        drive1->hidePopup();
        QCOMPARE(drive1->count(), 2);
        for (const QRgb colour : {0x000080u, 0xFFFFFFu, 0xFFE0C0u, 0x0000FFu})
            QVERIFY2(countColour(list, QColor(colour)) >= 10, qPrintable(QColor(colour).name()));
    }

    void toolkitTextsAreJapanese()
    {
        // The tests run under LC_ALL=C.UTF-8.
        QVERIFY(platform::installJapaneseToolkitTexts());
        std::unique_ptr<QMenu> menu(text1()->createStandardContextMenu());
        int entries = 0;
        const QList<QAction *> actions = menu->actions();
        for (const QAction *action : actions) {
            if (action->isSeparator())
                continue;
            ++entries;
            const QString text = action->text();
            QVERIFY2(
                std::any_of(text.begin(), text.end(),
                            [](QChar c) { return c.unicode() >= 0x3040 && c.unicode() < 0xA000; }),
                qPrintable(text));
        }
        QCOMPARE(entries, 7); // undo, redo, cut, copy, paste, delete, select all
    }

    void nameBoxTakesAnyLength()
    {
        text1()->setFocus();
        text1()->setText(QString(40000, u'x'));
        QTest::keyClick(text1(), Qt::Key_Y);
        QCOMPARE(text1()->text().size(), 40001);
    }

    // A control character pasted into the name box (where no key types one)
    // shows by name in the preview, and the run refuses the name at the first
    // file, naming the character: no file gets such a name.
    void pastedControlCharacterIsRefused_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("named");
        QTest::newRow("two lines") << QStringLiteral(u"ab\ncd") << QStringLiteral(u"ab【改行】cd")
                                   << QStringLiteral(u"改行");
        QTest::newRow("Windows line end")
            << QStringLiteral(u"ab\r\n") << QStringLiteral(u"ab【改行(CR)】【改行】")
            << QStringLiteral(u"改行(CR)");
        QTest::newRow("tab") << QStringLiteral(u"a\tb") << QStringLiteral(u"a【タブ】b")
                             << QStringLiteral(u"タブ");
        QTest::newRow("terminal colour")
            << QStringLiteral(u"\x1b[31mx") << QStringLiteral(u"【ESC】[31mx")
            << QStringLiteral(u"ESC");
    }
    void pastedControlCharacterIsRefused()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(QString, named);
        openWorkFolder();
        QGuiApplication::clipboard()->setText(pasted);
        text1()->setFocus();
        QTest::keyClick(text1(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(text1()->text(), pasted);
        QTest::keyClick(text1(), Qt::Key_Return);
        QCOMPARE(preview(), QStringLiteral(u"\\") + shown + QStringLiteral(u"***"));
        QTest::mouseClick(control(QStringLiteral("Command1")), Qt::LeftButton);
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:変換エラー")}));
        QCOMPARE(m_desktop.boxes.at(0).text,
                 QStringLiteral(u"「a.txt」を「%1a.txt」に変換できませんでした。\n"
                                u"理由: 新しい名前に、ファイル名には使えない制御文字（%2）が"
                                u"入っています。名前の欄から取り除いて、(Enter)を押してください。\n"
                                u"それまでに0個のファイルを変換しました。残りのファイルは変換して"
                                u"いません。")
                     .arg(shown, named));
        QCOMPARE(
            QDir(QFile::decodeName(m_root->file("work"))).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    }

    // Every message that quotes a name or a path fits the screen, and shows
    // the rest of its text whole, however long the name: each name is
    // shortened in the middle. (A name of 100,000 characters made a box
    // 32,767 pixels tall, its OK button far below the screen.)
    void messagesFitTheScreen_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("name");
        const QList<std::pair<const char *, QString>> names{
            {"latin", QString(100000, u'a')},
            {"wide letters", QString(100000, u'W')},
            {"kana", QString(100000, u'あ')},
            {"folders", QStringLiteral(u"/写真").repeated(33333)},
            {"line breaks", QString(100000, u'\n')},
        };
        for (const char *message :
             {"typed name refused by the drive", "folder error", "folder moved", "folder unread",
              "no safe rename", "hidden names kept"})
            for (const auto &[kind, name] : names) {
                // A typed "/" or line break is refused before any drive is asked.
                if (message == std::string_view("typed name refused by the drive") &&
                    (name.contains(u'/') || name.contains(u'\n')))
                    continue;
                QTest::addRow("%s: %s", message, kind) << QString::fromLatin1(message) << name;
            }
    }
    void messagesFitTheScreen()
    {
        QFETCH(QString, message);
        QFETCH(QString, name);
        const QString failed = QStringLiteral(u"「%1」を「%2」に変換できませんでした。\n理由: %3\n"
                                              u"それまでに0個のファイルを変換しました。"
                                              u"残りのファイルは変換していません。");
        const QString fromOutside = platform::quoted(name);
        QString expected;
        if (message == QLatin1String("typed name refused by the drive")) {
            openWorkFolder();
            text1()->setFocus();
            text1()->setText(name);
            QTest::keyClick(text1(), Qt::Key_Return);
            QTest::mouseClick(control(QStringLiteral("Command1")), Qt::LeftButton);
            expected = failed.arg(
                QStringLiteral("a.txt"), platform::quoted(name + QStringLiteral("a.txt")),
                platform::errorText(ENAMETOOLONG, platform::FileOperation::Renaming));
        } else if (message == QLatin1String("folder error")) {
            Q_EMIT control<platform::FolderList>(QStringLiteral("Dir1"))
                ->openFailed(name.toUtf8(), EACCES);
            expected = QStringLiteral(u"フォルダー「%1」を開けませんでした。\n理由: %2")
                           .arg(fromOutside, platform::errorText(EACCES));
        } else if (message == QLatin1String("hidden names kept")) {
            // As many as the notice lists, and more, each hidden name (of the
            // program's own form) with a long visible name.
            std::vector<platform::KeptAsideName> kept;
            for (int i = 0; i < core::AsideNoticeNames + 2; ++i)
                kept.push_back(
                    {".mimoza-aside-1234567-" + QByteArray::number(i), name.toUtf8(), 0});
            m_desktop.messageBox(core::asideMessage(name.toUtf8(), kept));
            expected = m_desktop.boxes.at(0).text;
            QVERIFY2(expected.size() < 3000, qPrintable(expected));
        } else if (message == QLatin1String("no safe rename")) {
            core::BatchOutcome outcome;
            outcome.kind = core::BatchOutcome::Failed;
            outcome.failedName = "a.txt";
            outcome.newName = "xa.txt";
            outcome.result = {platform::FsFailure::NoSafeRename, EPERM,
                              QStringLiteral("fuse, ") + name};
            m_desktop.messageBox(core::batchMessage(outcome));
            expected =
                failed.arg(QStringLiteral("a.txt"), QStringLiteral("xa.txt"),
                           platform::renameFailureText({platform::FsFailure::NoSafeRename, EPERM,
                                                        QStringLiteral("fuse, ") + name}));
        } else {
            const bool moved = message == QLatin1String("folder moved");
            m_desktop.messageBox(core::batchMessage(
                moved ? [&] {
                    core::BatchOutcome outcome;
                    outcome.kind = core::BatchOutcome::FolderChanged;
                    outcome.folderPath = name.toUtf8();
                    return outcome;
                }()
                      : core::unreadFolder(name.toUtf8(), EIO)));
            expected = moved ? QStringLiteral(u"フォルダー「%1」は、ファイルを表示した後で移動"
                                              u"されたか、置き換えられました。ファイルは一つも"
                                              u"変換していません。\nフォルダーを開き直して"
                                              u"ください。")
                                   .arg(fromOutside)
                             : QStringLiteral(u"フォルダー「%1」を読めなかったため、ファイルは"
                                              u"一つも変換していません。\n理由: %2")
                                   .arg(fromOutside, platform::errorText(EIO));
        }
        QCOMPARE(m_desktop.boxes.size(), 1);
        QCOMPARE(m_desktop.boxes.at(0).text, expected);
        const ShownBox shown = showInRealBox(m_desktop.boxes.at(0));
        QCOMPARE(shown.text, expected);
        QVERIFY2(shown.size.width() <= 1024 && shown.size.height() <= 768 &&
                     QRect(shown.screen.topLeft(), shown.size).height() <= shown.screen.height() &&
                     shown.size.width() <= shown.screen.width(),
                 qPrintable(QStringLiteral("%1x%2 on a screen of %3x%4")
                                .arg(shown.size.width())
                                .arg(shown.size.height())
                                .arg(shown.screen.width())
                                .arg(shown.screen.height())));
    }

    // Long names in the folder and file lists are cut where the list ends:
    // hovering shows the whole name, and a screen reader reads it whole. A
    // name that fits has no tool tip.
    void longNamesShowWholeOnHover_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        const auto row = [](const char *tag, const char *list, const char16_t *name, bool cut) {
            QTest::newRow(tag) << QString::fromLatin1(list) << QString::fromUtf16(name) << cut;
        };
        row("folder, top of three alike", "Dir1", u"とても長いフォルダーの名前、その一つ目", true);
        row("folder, middle of three alike", "Dir1", u"とても長いフォルダーの名前、その二つ目",
            true);
        row("folder, the open one", "Dir1", u"とても長いフォルダーの名前、その三つ目", true);
        row("folder that fits", "Dir1", u"work", false);
        row("file", "File1", u"とても長いファイルの名前、写真の一枚目です.jpg", true);
        row("file that fits", "File1", u"a.txt", false);
    }
    void longNamesShowWholeOnHover()
    {
        QFETCH(QString, list);
        QFETCH(QString, name);
        QFETCH(bool, cut);
        QByteArray folder = "work";
        for (const char16_t *part : {u"一つ目", u"二つ目", u"三つ目"}) {
            folder += "/" + QStringLiteral(u"とても長いフォルダーの名前、その%1")
                                .arg(QString::fromUtf16(part))
                                .toUtf8();
            QVERIFY(::mkdir(m_root->file(folder).constData(), 0755) == 0);
        }
        m_root->make(folder + "/a.txt");
        m_root->make(folder + "/" +
                     QStringLiteral(u"とても長いファイルの名前、写真の一枚目です.jpg").toUtf8());
        m_form.reset();
        startIn(folder);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());

        auto *view = qobject_cast<QAbstractItemView *>(control(list));
        QVERIFY(view);
        QModelIndex item;
        for (const QModelIndex &found :
             view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                  Qt::MatchExactly | Qt::MatchRecursive))
            item = found;
        QVERIFY(item.isValid());
        view->scrollTo(item);
        const QPoint at = view->visualRect(item).topLeft() + QPoint(30, 4);
        QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &hover);
        QCOMPARE(QToolTip::isVisible(), cut);
        if (cut)
            QCOMPARE(QToolTip::text(), name);
        QToolTip::hideText();

        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(view);
        QStringList read;
        for (int i = 0; i < reader->childCount(); ++i)
            read.append(reader->child(i)->text(QAccessible::Name));
        QVERIFY2(read.contains(name), qPrintable(read.join(u'|')));
    }

    void folderListHasNoExpanders()
    {
        // Every row left of its text (where a tree puts its arrows) is one
        // flat fill: the list's face, or the selection's navy.
        auto *dir1 = control<platform::FolderList>(QStringLiteral("Dir1"));
        const QImage image = shot(dir1->viewport());
        int rows = 0;
        for (QModelIndex row = dir1->model()->index(0, 0); row.isValid();
             row = dir1->indexBelow(row)) {
            const QRect text = dir1->visualRect(row);
            if (text.bottom() >= image.height())
                break;
            ++rows;
            for (int y = text.top(); y <= text.bottom(); ++y) {
                const QColor fill(image.pixel(0, y));
                QVERIFY(fill == QColor(0xFFE0C0) || fill == QColor(0x000080));
                for (int x = 0; x < text.left(); ++x)
                    QCOMPARE(QColor(image.pixel(x, y)), fill);
            }
        }
        QVERIFY(rows >= 3);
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

    // What the user does while a batch waits on its drive: the window
    // paints meanwhile and shows the busy cursor, but takes nothing, then or
    // after; the message comes after the last rename.
    void batchTakesNoInputWhileItRuns_data()
    {
        QTest::addColumn<QString>("input");
        for (const char *input :
             {"click on an option", "keys in the name box", "input method text in the name box",
              "the name box's menu", "click on the convert button", "Enter on the convert button",
              "click on the finish button", "Alt+I for the menu", "the desktop closes the window",
              "a press by no input event"})
            QTest::newRow(input) << QString::fromLatin1(input);
    }
    void batchTakesNoInputWhileItRuns()
    {
        QFETCH(QString, input);
        openWorkFolder();
        QTest::mouseClick(option(1), Qt::LeftButton);

        RenameGate gate;
        gate.context = m_form.get();
        PaintWatch paints(gate.painted);
        QWidget *client = m_form->centralWidget();
        client->installEventFilter(&paints);
        bool busyCursor = false;
        gate.atFirstRename = [&] {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            busyCursor = cursor && cursor->shape() == Qt::WaitCursor;
            sendDuringBatch(input);
            paints.armed = true;
            client->update();
        };
        g_gate = &gate;
        platform::systemCalls().renameat2 = gatedRenameat2;
        struct Restore {
            ~Restore()
            {
                platform::systemCalls() = platform::realSystemCalls();
                g_gate = nullptr;
            }
        } restore;
        int renamesAtBox = -1;
        m_desktop.whenShown = [&] { renamesAtBox = gate.renames; };

        QTest::mouseClick(control(QStringLiteral("Command1")), Qt::LeftButton);
        // Whatever the window was sent has had its time to act.
        QTest::qWait(SettleMs);
        QVERIFY2(gate.heldUntilPainted, "the window did not paint while a rename waited");
        QVERIFY(busyCursor);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:お知らせ")}));
        QCOMPARE(m_desktop.boxes.at(0).text, QStringLiteral(u"もう、終わったヨ!!"));
        QCOMPARE(renamesAtBox, 2);
        QVERIFY(m_root->exists("work/Aa.txt") && m_root->exists("work/Ab.txt"));
        QCOMPARE(m_desktop.ends, 0);
        QVERIFY(m_form->isVisible());
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(text1()->text().isEmpty());
        QVERIFY(m_form->renameSettings().NameText.isEmpty());
        QCOMPARE(m_form->renameSettings().LetterCode, QStringLiteral("A"));
        QCOMPARE(preview(), QStringLiteral(u"\\A***"));
    }

    // A hidden name an earlier run cut short left, and that this run cannot
    // prove to be a second name, is told in a message of its own after the
    // run's own message, which stays as it always is.
    void keptHiddenNameToldAfterTheRun()
    {
        m_root->make("work/.mimoza-aside-4242-1", "only copy");
        openWorkFolder();
        QTest::mouseClick(option(1), Qt::LeftButton);
        QTest::mouseClick(control(QStringLiteral("Command1")), Qt::LeftButton);
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:お知らせ"),
                              QStringLiteral(u"box:お知らせ")}));
        QCOMPARE(m_desktop.boxes.at(0).text, QStringLiteral(u"もう、終わったヨ!!"));
        QVERIFY(m_desktop.boxes.at(1).text.contains(
            QStringLiteral(u"・「.mimoza-aside-4242-1」（同じファイルらしい名前はありません）")));
        QCOMPARE(m_root->contents("work/.mimoza-aside-4242-1"), QByteArray("only copy"));
        QVERIFY(m_root->exists("work/Aa.txt") && m_root->exists("work/Ab.txt"));
    }

    // The files are renamed in the folder that was listed, never in whatever
    // bears its path at the click: a folder put in its place since (the
    // listed one moved away, a new one with the same names made) leaves both
    // untouched, and the user is told.
    void convertInAFolderReplacedAfterListing()
    {
        openWorkFolder();
        QVERIFY(::rename(m_root->file("work").constData(), m_root->file("moved").constData()) == 0);
        QVERIFY(::mkdir(m_root->file("work").constData(), 0755) == 0);
        m_root->make("work/a.txt");
        m_root->make("work/b.txt");
        QTest::mouseClick(option(1), Qt::LeftButton);
        QTest::mouseClick(control(QStringLiteral("Command1")), Qt::LeftButton);
        QCOMPARE(m_desktop.events,
                 (QStringList{QStringLiteral("beep"), QStringLiteral(u"box:お知らせ")}));
        QCOMPARE(m_desktop.boxes.at(0).text,
                 QStringLiteral(u"フォルダー「%1」は、ファイルを表示した後で移動されたか、"
                                u"置き換えられました。ファイルは一つも変換していません。\n"
                                u"フォルダーを開き直してください。")
                     .arg(QFile::decodeName(m_root->file("work"))));
        for (const char *folder : {"work", "moved"})
            QCOMPARE(QDir(QFile::decodeName(m_root->file(folder))).entryList(QDir::Files),
                     (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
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
        QCOMPARE(m_desktop.boxes.size(), 1);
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
        QTest::keyClick(focused(), Qt::Key_I, Qt::AltModifier);
        auto *menu = m_form->menuBar()->findChild<QMenu *>(QStringLiteral("Infor_File"));
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_H);
        QTRY_COMPARE(m_desktop.boxes.size(), 1);
        QCOMPARE(m_desktop.boxes[0].title, QStringLiteral(u"　　ヘ　ル　プ　？"));
    }

    // What a screen reader says for each control: its role, a name that
    // tells it from the others, and a description where one helps.
    void screenReaderTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("description"); // a part of it; empty: none
        const auto row = [](const char *control, QAccessible::Role role, const char16_t *name,
                            const char16_t *description) {
            QTest::newRow(control)
                << QString::fromUtf16(name) << role << QString::fromUtf16(description);
        };
        row("Drive1", QAccessible::ComboBox, u"ドライブ <drive>", u"ドライブを選ぶ");
        row("Dir1", QAccessible::Tree, u"フォルダー", u"Enter で開く");
        row("File1", QAccessible::List, u"変換されるFile", u"ファイルの一覧");
        row("Command1", QAccessible::Button, u"変換", u"名前の前に");
        row("Command2", QAccessible::Button, u"おわり", u"終わる");
        row("Frame1", QAccessible::Grouping, u"File Name  1", u"A から J");
        row("Frame2", QAccessible::Grouping, u"File Name  2", u"0 から 9");
        row("Option1", QAccessible::RadioButton, u"A", u"");
        row("Option9", QAccessible::RadioButton, u"I", u"");
        row("Option11", QAccessible::RadioButton, u"PASS (File Name 1)", u"文字を付けない");
        row("Option21", QAccessible::RadioButton, u"9", u"");
        row("Option22", QAccessible::RadioButton, u"PASS (File Name 2)", u"数字を付けない");
        row("Text1", QAccessible::EditableText, u"追加するFileName", u"最後に(Enter)を押す");
        row("Label5", QAccessible::StaticText, u"", u"出来あがりファイルネーム");
    }
    void screenReaderTexts()
    {
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, description);
        name.replace(QStringLiteral(u"<drive>"),
                     QFile::decodeName(m_root->path())); // the drive shown
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(
            control(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(reader);
        QCOMPARE(reader->role(), role);
        QCOMPARE(reader->text(QAccessible::Name), name);
        QCOMPARE(reader->text(QAccessible::Description).isEmpty(), description.isEmpty());
        QVERIFY2(reader->text(QAccessible::Description).contains(description),
                 qPrintable(reader->text(QAccessible::Description)));
    }

    // The drive list is read with the drive it shows, and read again as the
    // drive changes: the drive is in its name (a reader says a focused
    // drop-down's name, not its value), and the row of the drive is its
    // numeric value, whose change makes a reader read it again. The folder
    // that opened is told once, after the drive list has had its say (the
    // drop-down tells of its change while the key is handled).
    void driveReadAsItChanges()
    {
        const QString first = QFile::decodeName(m_root->path());
        const QString second = QFile::decodeName(m_root->file("work"));
        m_drives.list.append({second, QString()});
        m_form.reset();
        startIn("");
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        auto *drive1 = control<platform::DriveList>(QStringLiteral("Drive1"));
        QCOMPARE(QApplication::focusWidget(), drive1);
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(drive1);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral(u"ドライブ ") + first);
        QVERIFY(reader->valueInterface());
        QCOMPARE(reader->valueInterface()->currentValue(), QVariant(0));
        QCOMPARE(reader->valueInterface()->maximumValue(), QVariant(1));

        auto *announcer = m_form->findChild<platform::Announcer *>();
        QVERIFY(announcer);
        QSignalSpy told(announcer, &platform::Announcer::told);
        QTest::keyClick(drive1, Qt::Key_Down);
        QCOMPARE(m_form->browser().FolderPath(), m_root->file("work"));
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral(u"ドライブ ") + second);
        QCOMPARE(reader->text(QAccessible::Value), second);
        QCOMPARE(reader->valueInterface()->currentValue(), QVariant(1));
        QCOMPARE(told.size(), 0);
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told[0][0].toString(), second + QStringLiteral(u"、ファイル 2 件"));
        QCOMPARE(QApplication::focusWidget(), drive1);
        // A reader may set a value; the drive is chosen in the list alone.
        reader->valueInterface()->setCurrentValue(0);
        QCOMPARE(drive1->drive(), second);
    }

    // The path and count, told as one after each folder change, and the
    // preview, told when it changes, while the focus stays where it is; the
    // notification that tells them is a reader's alone: never shown, never
    // focused.
    void displaysToldAsTheyChange()
    {
        auto *announcer = m_form->findChild<platform::Announcer *>();
        QVERIFY(announcer);
        QVERIFY(!announcer->isVisible());
        QCOMPARE(announcer->focusPolicy(), Qt::NoFocus);
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(announcer);
        QCOMPARE(reader->role(), QAccessible::Notification);
        QSignalSpy told(announcer, &platform::Announcer::told);
        const auto heard = [&told] {
            QCoreApplication::processEvents();
            QStringList texts;
            for (const QList<QVariant> &args : std::as_const(told))
                texts.append(args[0].toString());
            told.clear();
            return texts;
        };
        openWorkFolder();
        const QString work = QFile::decodeName(m_root->file("work"));
        QCOMPARE(heard(), QStringList{work + QStringLiteral(u"、ファイル 2 件")});
        QCOMPARE(reader->text(QAccessible::Name), work + QStringLiteral(u"、ファイル 2 件"));

        QTest::mouseClick(option(3), Qt::LeftButton);
        QCOMPARE(heard(), QStringList{QStringLiteral(u"出来あがり \\C***")});
        QTest::mouseClick(option(3), Qt::LeftButton); // no change, nothing told
        QCOMPARE(heard(), QStringList());
        // Each key takes the name as it stood before it: "a" changes nothing.
        text1()->setFocus(Qt::MouseFocusReason);
        typeKeys(QStringLiteral("a"));
        QCOMPARE(heard(), QStringList());
        typeKeys(QStringLiteral("b"));
        QCOMPARE(heard(), QStringList{QStringLiteral(u"出来あがり \\aC***")});
        typeKeys(QStringLiteral("\n"));
        QCOMPARE(heard(), QStringList{QStringLiteral(u"出来あがり \\abC***")});
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral(u"出来あがり \\abC***"));
        QCOMPARE(QApplication::focusWidget(), text1());
    }

    // Every control that takes the focus has a name of its own; the drive
    // list's is not merely the drive it shows (Qt's drop-down reads out its
    // entry as its name); the folder tree has no column header named "1"; the
    // menus read their captions without the "&".
    void everyFocusableControlIsNamed()
    {
        QStringList names;
        const QList<QWidget *> all = m_form->centralWidget()->findChildren<QWidget *>();
        for (QWidget *w : all) {
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible())
                continue;
            QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(w);
            const QString name = reader->text(QAccessible::Name);
            QVERIFY2(!name.trimmed().isEmpty(), qPrintable(w->objectName()));
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.append(name);
        }
        QCOMPARE(names.size(), 28); // the 3 lists, 2 buttons, 22 options and the name box
        QAccessibleInterface *drive =
            QAccessible::queryAccessibleInterface(control(QStringLiteral("Drive1")));
        QCOMPARE(drive->text(QAccessible::Name),
                 QStringLiteral(u"ドライブ ") + QFile::decodeName(m_root->path()));
        QCOMPARE(drive->text(QAccessible::Value), QFile::decodeName(m_root->path()));
        QCOMPARE(drive->childCount(), 1);
        QCOMPARE(drive->child(0)->role(), QAccessible::List);

        QAccessibleInterface *tree =
            QAccessible::queryAccessibleInterface(control(QStringLiteral("Dir1")));
        int headers = 0;
        for (int i = 0; i < tree->childCount(); ++i) {
            QAccessibleInterface *child = tree->child(i);
            if (child->role() != QAccessible::ColumnHeader)
                continue;
            ++headers;
            QCOMPARE(child->text(QAccessible::Name), QStringLiteral(u"フォルダー"));
        }
        QVERIFY(headers <= 1);

        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(m_form->menuBar());
        QCOMPARE(bar->childCount(), 1);
        QCOMPARE(bar->child(0)->text(QAccessible::Name), QStringLiteral(u"Information (I)"));
    }

    // The menu bar and its drop-down keep the window's classic look on every
    // desktop theme: the chosen title and item stand out by at least 4.5:1,
    // and the access-key letters are underlined, by pixels.
    void menusHoldOnEveryTheme_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("no settings") << Theme{QStringLiteral("Fusion"), QPalette()};
        QTest::newRow("GTK Adwaita:dark")
            << Theme{QStringLiteral("Fusion"), gtkAdwaitaDarkPalette()};
        QTest::newRow("qt6ct darker")
            << Theme{QStringLiteral("Fusion"), qt6ctPalette(QStringLiteral("darker"))};
        QTest::newRow("qt6ct dusk")
            << Theme{QStringLiteral("Fusion"), qt6ctPalette(QStringLiteral("dusk"))};
        QTest::newRow("Adwaita-Dark style") << Theme{QStringLiteral("Adwaita-Dark"), QPalette()};
        QTest::newRow("Windows style, dark palette")
            << Theme{QStringLiteral("Windows"), darkPalette()};
    }
    void menusHoldOnEveryTheme()
    {
        QFETCH(Theme, theme);
        if (!QStyleFactory::keys().contains(theme.style, Qt::CaseInsensitive))
            MIMOZA_SKIP("style not installed (adwaita-qt6)");
        if (!QFile::exists(QStringLiteral("/usr/share/qt6ct/colors/darker.conf")))
            MIMOZA_SKIP("qt6ct's colour schemes not installed (qt6ct)");
        const QPalette before = QApplication::palette();
        const QString styleBefore = QApplication::style()->name();
        auto restore = qScopeGuard([&] {
            QApplication::setStyle(styleBefore);
            QApplication::setPalette(before);
        });
        QApplication::setStyle(theme.style);
        QApplication::setPalette(
            theme.palette.resolveMask() ? theme.palette : QApplication::style()->standardPalette());
        m_form.reset();
        startIn("");
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));

        QMenuBar *bar = m_form->menuBar();
        auto *menu = bar->findChild<QMenu *>(QStringLiteral("Infor_File"));
        QAction *title = menu->menuAction();
        const QList<QAction *> items = menu->actions();

        // An access key's underline: what changes when the "&" is taken out
        // is a line of a few pixels at most three rows high.
        const auto underlined = [](QWidget *w, QAction *action, const QRect &area) {
            const QString text = action->text();
            const QImage marked = shot(w).copy(area);
            action->setText(QString(text).remove(u'&'));
            QCoreApplication::processEvents();
            const QImage plain = shot(w).copy(area);
            action->setText(text);
            QCoreApplication::processEvents();
            const std::map<int, int> rows = changedPixelsByRow(marked, plain);
            return !rows.empty() && rows.rbegin()->first - rows.begin()->first <= 2 &&
                   std::any_of(rows.begin(), rows.end(), [](auto &r) { return r.second >= 3; });
        };
        QVERIFY(underlined(bar, title, bar->actionGeometry(title)));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QImage barShot = shot(bar);
        const QRect titleRect = bar->actionGeometry(title);
        QCOMPARE(mostCommonColour(barShot.copy(titleRect)),
                 platform::classicPalette().color(QPalette::Highlight));
        QVERIFY2(inkContrast(barShot, titleRect) >= 4.5,
                 qPrintable(QString::number(inkContrast(barShot, titleRect))));

        QTRY_COMPARE(menu->activeAction(), items[0]); // chosen from the keyboard
        const QImage menuShot = shot(menu);
        const QRect chosen = menu->actionGeometry(items[0]);
        QCOMPARE(mostCommonColour(menuShot.copy(chosen)),
                 platform::classicPalette().color(QPalette::Highlight));
        QVERIFY(inkContrast(menuShot, chosen) >= 4.5);
        QVERIFY(inkContrast(menuShot, menu->actionGeometry(items[1])) >= 4.5);
        for (QAction *item : items)
            QVERIFY2(underlined(menu, item, menu->actionGeometry(item)), qPrintable(item->text()));
        menu->hide();
    }

    // Each caption of the drop-down is drawn whole whatever face and size the
    // desktop gives menus: as much ink as the caption drawn on its own (a
    // caption cut to "バージョン... (V)" loses most of 情報's).
    void menuCaptionsAreWhole_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("points");
        QTest::newRow("Sans Serif 9") << QStringLiteral("Sans Serif") << 9;
        QTest::newRow("DejaVu Sans 12 (qt6ct)") << QStringLiteral("DejaVu Sans") << 12;
        QTest::newRow("DejaVu Sans 16") << QStringLiteral("DejaVu Sans") << 16;
        QTest::newRow("IPAPGothic 14") << QStringLiteral("IPAPGothic") << 14;
    }
    void menuCaptionsAreWhole()
    {
        QFETCH(QString, face);
        QFETCH(int, points);
        const QFont before = QApplication::font();
        auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        QApplication::setFont(QFont(face, points));
        m_form.reset();
        startIn("");
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        auto *menu = m_form->menuBar()->findChild<QMenu *>(QStringLiteral("Infor_File"));
        menu->popup(m_form->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));

        const auto ink = [](const QImage &image) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixelColor(x, y).lightness() < 128;
            return n;
        };
        const QImage menuShot = shot(menu);
        for (QAction *item : menu->actions()) {
            const QRect area = menu->actionGeometry(item);
            QImage alone(area.size() * 2, QImage::Format_RGB32);
            alone.fill(Qt::white);
            {
                QPainter painter(&alone);
                painter.setFont(menu->font());
                painter.setPen(Qt::black);
                painter.drawText(alone.rect(), Qt::AlignCenter | Qt::TextShowMnemonic,
                                 item->text());
            }
            const int drawn = ink(menuShot.copy(area)), whole = ink(alone);
            QVERIFY2(drawn >= whole * 0.9, qPrintable(QStringLiteral("%1: %2 of %3 pixels of ink")
                                                          .arg(item->text())
                                                          .arg(drawn)
                                                          .arg(whole)));
        }
        menu->hide();
    }

    // Alt alone and F10 enter the menu bar with its first title marked and
    // its drop-down closed; Down opens the drop-down; Esc, or the same key
    // again, goes back to the control that had the focus.
    void keysEnterMenuBar_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("leave");
        QTest::newRow("Alt, then Esc") << int(Qt::Key_Alt) << 0 << int(Qt::Key_Escape);
        QTest::newRow("F10, then Esc") << int(Qt::Key_F10) << 0 << int(Qt::Key_Escape);
        QTest::newRow("F10, then F10") << int(Qt::Key_F10) << 0 << int(Qt::Key_F10);
    }
    void keysEnterMenuBar()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, leave);
        QMenuBar *bar = m_form->menuBar();
        auto *menu = bar->findChild<QMenu *>(QStringLiteral("Infor_File"));
        const QRect title = bar->actionGeometry(menu->menuAction());
        const QColor navy = platform::classicPalette().color(QPalette::Highlight);
        text1()->setFocus();
        QVERIFY(mostCommonColour(shot(bar).copy(title)) != navy);

        QTest::keyClick(text1(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(QApplication::focusWidget(), bar);
        QVERIFY(!menu->isVisible());
        QCOMPARE(mostCommonColour(shot(bar).copy(title)), navy);
        QVERIFY(inkContrast(shot(bar), title) >= 4.5);

        QTest::keyClick(bar, Qt::Key(leave));
        QTRY_COMPARE(QApplication::focusWidget(), text1());
        QVERIFY(mostCommonColour(shot(bar).copy(title)) != navy);

        // Entered again, Down opens the drop-down, and its keys work.
        QTest::keyClick(text1(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(QApplication::focusWidget(), bar);
        QTest::keyClick(bar, Qt::Key_Down);
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_V);
        QTRY_COMPARE(m_desktop.boxes.size(), 1);
        QCOMPARE(m_desktop.boxes[0].title, QStringLiteral(u"　　バージョン 情報"));
        QVERIFY(m_form->renameSettings().NameText.isEmpty()); // no key reached the name box
    }

    // Shift+F10 in the name box opens its menu where the text cursor is, in
    // the window's classic look; it is not a key press of the name box.
    void shiftF10OpensNameBoxMenu()
    {
        text1()->setFocus();
        typeKeys(QStringLiteral("ab"));
        QTest::keyClick(text1(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QCOMPARE(menu->style(), platform::classicStyle());
        QCOMPARE(menu->palette().color(QPalette::Highlight),
                 platform::classicPalette().color(QPalette::Highlight));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(preview(), QStringLiteral(u"\\a***"));
        QCOMPARE(text1()->text(), QStringLiteral("ab"));
    }

    // The window opens at the design's size and is never maximized: a title
    // bar that offers maximize all the same (Qt's own decorations on Wayland
    // draw the button for any window) changes nothing.
    void maximizeIsRefused()
    {
        QCOMPARE(m_form->centralWidget()->size(), QSize(677, 421));
        QCOMPARE(m_form->size(), QSize(677, 421 + m_form->menuBar()->height()));
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
        const QRect before = m_form->geometry();
        m_form->showMaximized();
        QCoreApplication::processEvents();
        QTRY_VERIFY(!m_form->isMaximized());
        QCOMPARE(m_form->geometry(), before);
    }

    // Every bordered control shows each of its four borders, at whatever
    // scale the desktop sets (the test runs again under QT_SCALE_FACTOR
    // 1.25, 1.5, 1.75 and 2): along each edge, on the control's own outermost
    // device pixels or the line next to them, a line in neither the
    // control's face nor the window's colour.
    void bordersAreDrawn_data()
    {
        QTest::addColumn<bool>("top"); // a frame's caption stands on its top border
        for (const char *name : {"Drive1", "Dir1", "File1", "Command1", "Command2", "Text1",
                                 "Label1", "Label2", "Label5"})
            QTest::newRow(name) << true;
        QTest::newRow("Frame1") << false;
        QTest::newRow("Frame2") << false;
    }
    void bordersAreDrawn()
    {
        QFETCH(bool, top);
        QWidget *w = control(QString::fromLatin1(QTest::currentDataTag()));
        // The whole window, as the desktop gets it: the menu bar's height
        // moves every control by a fraction of a device pixel.
        const QImage image = m_form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal scale = image.devicePixelRatio();
        const QRect at(w->mapTo(m_form.get(), QPoint(0, 0)), w->size());
        // The device pixels the control owns: Qt rounds each edge on its own.
        const QRect device(
            QPoint(qRound(at.left() * scale), qRound(at.top() * scale)),
            QPoint(qRound((at.right() + 1) * scale) - 1, qRound((at.bottom() + 1) * scale) - 1));
        // A border pixel is neither the control's face nor the window's.
        const QRgb face = mostCommonColour(image.copy(device)).rgb();
        const auto inked = [&](int x, int y) {
            if (!image.rect().contains(x, y))
                return false;
            const QRgb seen = image.pixel(x, y);
            return seen != face && QColor(seen) != QColor(ui::FormBackground);
        };
        // The share of an edge's length (its corners left out) in border ink,
        // on the better of its two outermost lines.
        const auto along = [&](QPoint from, QPoint step, QPoint inward, int length) {
            int best = 0;
            for (int line = 0; line < 2; ++line) {
                int n = 0;
                for (int i = 3; i < length - 3; ++i) {
                    const QPoint p = from + step * i + inward * line;
                    n += inked(p.x(), p.y());
                }
                best = std::max(best, n);
            }
            return double(best) / std::max(1, length - 6);
        };
        const QString where = QStringLiteral("%1 at scale %2, device %3,%4 %5x%6")
                                  .arg(w->objectName())
                                  .arg(scale)
                                  .arg(device.x())
                                  .arg(device.y())
                                  .arg(device.width())
                                  .arg(device.height());
        if (qEnvironmentVariableIsSet("DEBUG_BORDERS")) {
            for (int y = device.bottom() - 3; y <= device.bottom() + 2; ++y) {
                QString line;
                for (int x = device.left() + 10; x < device.left() + 14; ++x)
                    line += QColor(image.pixel(x, y)).name() + u' ';
                line += QStringLiteral(" | ");
                for (int x = device.right() - 3; x <= device.right() + 2; ++x)
                    line += QColor(image.pixel(x, device.center().y())).name() + u' ';
                qDebug() << y << line;
            }
        }
        const double left = along(device.topLeft(), {0, 1}, {1, 0}, device.height());
        const double right = along(device.topRight(), {0, 1}, {-1, 0}, device.height());
        const double bottom = along(device.bottomLeft(), {1, 0}, {0, -1}, device.width());
        QVERIFY2(left >= 0.9, qPrintable(where + QStringLiteral(" left %1").arg(left)));
        QVERIFY2(right >= 0.9, qPrintable(where + QStringLiteral(" right %1").arg(right)));
        QVERIFY2(bottom >= 0.9, qPrintable(where + QStringLiteral(" bottom %1").arg(bottom)));
        if (top) {
            const double upper = along(device.topLeft(), {1, 0}, {0, 1}, device.width());
            QVERIFY2(upper >= 0.9, qPrintable(where + QStringLiteral(" top %1").arg(upper)));
        }
    }

    // A larger window shows more background: nothing moves or stretches.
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
        // The face that draws a caption's Japanese is one the control asks for
        // and has a glyph for every character of it. (Asking the metrics
        // would answer through the system's font fallback, which finds some
        // face for anything.)
        const QList<QWidget *> all = m_form->findChildren<QWidget *>();
        int checked = 0;
        for (QWidget *w : all) {
            QString text;
            if (auto *label = qobject_cast<QLabel *>(w))
                text = label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                text = button->text();
            else if (auto *frame = qobject_cast<QGroupBox *>(w))
                text = frame->title();
            if (text.isEmpty())
                continue;
            const QRawFont face = QRawFont::fromFont(w->font(), QFontDatabase::Japanese);
            const QString where = w->objectName() + u' ' + face.familyName();
            QVERIFY2(face.isValid(), qPrintable(where));
            QVERIFY2(w->font().families().contains(face.familyName()), qPrintable(where));
            QVERIFY2(
                QFontDatabase::writingSystems(face.familyName()).contains(QFontDatabase::Japanese),
                qPrintable(where));
            for (const char32_t c : text.toUcs4())
                QVERIFY2(face.supportsCharacter(c),
                         qPrintable(where + u' ' + QString::fromUcs4(&c, 1)));
            ++checked;
        }
        QVERIFY(checked > 20);
        const QString gothic = QFontInfo(control(QStringLiteral("Label7"))->font()).family();
        QVERIFY2(gothic == QLatin1String("IPAPGothic") ||
                     gothic == QStringLiteral(u"ＭＳ Ｐゴシック"),
                 qPrintable(gothic));
    }

    // The "System" face is the desktop's, even when the desktop names it by
    // an alias ("Sans Serif" here), unless that is a typewriter face (in a
    // Japanese locale fontconfig gives IPAGothic for it): "System" is
    // proportional.
    void systemFaceIsProportional()
    {
        const QString desktop =
            QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
        for (const char *name : {"Command1", "Command2", "Drive1", "Dir1", "File1", "Label2"}) {
            const QString face = QFontInfo(control(QString::fromLatin1(name))->font()).family();
            QVERIFY2(!platform::isTypewriterFace(face), qPrintable(face));
            if (!platform::isTypewriterFace(desktop))
                QCOMPARE(face, desktop);
        }

        // What the desktop draws in its own font at the program's start: the
        // drop-down menu and the message boxes.
        const QFont before = QApplication::font();
        auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        platform::useProportionalApplicationFace(); // before the window, as at start
        m_form.reset();
        startIn("");
        auto *menu = m_form->menuBar()->findChild<QMenu *>(QStringLiteral("Infor_File"));
        QMessageBox box;
        for (const QWidget *shown :
             {static_cast<const QWidget *>(menu), static_cast<const QWidget *>(&box)}) {
            const QString face = QFontInfo(shown->font()).family();
            QVERIFY2(!platform::isTypewriterFace(face),
                     qPrintable(QString::fromLatin1(shown->metaObject()->className()) +
                                QStringLiteral(": ") + face + QStringLiteral(" for ") +
                                shown->font().toString()));
            QCOMPARE(shown->font().pointSizeF(), before.pointSizeF());
        }
    }

    void finishButtonEndsAtOnce()
    {
        QTest::mouseClick(control(QStringLiteral("Command2")), Qt::LeftButton);
        QCOMPARE(m_desktop.ends, 1);
        QVERIFY(m_desktop.boxes.isEmpty());
    }

    // Each control's place and size in pixels, written out here rather than
    // derived from the table the window is built from. The two captions that
    // size themselves keep only their place.
    void layoutInPixels_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("sizedByCaption");
        const auto row = [](const char *name, const char *parent, QRect rect, bool sized) {
            QTest::newRow(name) << QString::fromLatin1(parent) << rect << sized;
        };
        row("Drive1", "", QRect(18, 72, 193, 26), false);
        row("Dir1", "", QRect(16, 104, 193, 242), false);
        row("File1", "", QRect(216, 104, 193, 238), false);
        row("Command1", "", QRect(552, 360, 106, 52), false);
        row("Command2", "", QRect(18, 360, 106, 52), false);
        row("Label1", "", QRect(328, 8, 81, 28), false);
        row("Label2", "", QRect(18, 40, 631, 25), false);
        row("Label3", "", QRect(21, 8, 212, 19), false);
        row("Label4", "", QRect(264, 8, 58, 19), false);
        row("Frame1", "", QRect(417, 128, 121, 217), false);
        row("Frame2", "", QRect(537, 128, 121, 217), false);
        row("Option1", "Frame1", QRect(12, 63, 49, 28), false);
        row("Option2", "Frame1", QRect(12, 90, 49, 28), false);
        row("Option3", "Frame1", QRect(12, 117, 49, 28), false);
        row("Option4", "Frame1", QRect(12, 144, 49, 28), false);
        row("Option5", "Frame1", QRect(12, 171, 49, 28), false);
        row("Option6", "Frame1", QRect(66, 63, 49, 28), false);
        row("Option7", "Frame1", QRect(66, 90, 49, 28), false);
        row("Option8", "Frame1", QRect(66, 117, 49, 28), false);
        row("Option9", "Frame1", QRect(66, 144, 49, 28), false);
        row("Option10", "Frame1", QRect(66, 171, 49, 28), false);
        row("Option11", "Frame1", QRect(12, 24, 103, 34), false);
        row("Option12", "Frame2", QRect(12, 63, 49, 28), false);
        row("Option13", "Frame2", QRect(12, 90, 49, 28), false);
        row("Option14", "Frame2", QRect(12, 117, 49, 28), false);
        row("Option15", "Frame2", QRect(12, 144, 49, 28), false);
        row("Option16", "Frame2", QRect(12, 171, 49, 28), false);
        row("Option17", "Frame2", QRect(66, 63, 49, 28), false);
        row("Option18", "Frame2", QRect(66, 90, 49, 28), false);
        row("Option19", "Frame2", QRect(66, 117, 49, 28), false);
        row("Option20", "Frame2", QRect(66, 144, 49, 28), false);
        row("Option21", "Frame2", QRect(66, 171, 49, 28), false);
        row("Option22", "Frame2", QRect(12, 27, 94, 31), false);
        row("Label5", "", QRect(417, 96, 240, 25), false);
        row("Label6", "", QRect(427, 72, 221, 19), true);
        row("Text1", "", QRect(192, 376, 305, 32), false);
        row("Label7", "", QRect(192, 352, 321, 25), false);
        row("Label8", "", QRect(216, 72, 193, 19), true);
    }
    void layoutInPixels()
    {
        QFETCH(QString, parent);
        QFETCH(QRect, rect);
        QFETCH(bool, sizedByCaption);
        QWidget *w = control(QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(w->parentWidget(), parent.isEmpty() ? m_form->centralWidget() : control(parent));
        if (sizedByCaption)
            QCOMPARE(w->pos(), rect.topLeft());
        else
            QCOMPARE(w->geometry(), rect);
    }
};

int main(int argc, char *argv[])
{
    const TempHome home; // before the application reads it
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    FormTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_form.moc"
