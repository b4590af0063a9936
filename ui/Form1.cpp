#include "ui/Form1.h"

#include "ui/FormLayout.h"
#include "ui/InfoMessages.h"
#include "ui/ReaderTexts.h"

#include "core/AsideNotice.h"
#include "platform/files/Listing.h"
#include "platform/files/StartFolder.h"
#include "platform/files/TimedCall.h"
#include "platform/widgets/Announcer.h"
#include "platform/widgets/BusyRun.h"
#include "platform/widgets/ClassicStyle.h"
#include "platform/widgets/CommandButton.h"
#include "platform/widgets/DisplayLabel.h"
#include "platform/widgets/DriveList.h"
#include "platform/widgets/FileList.h"
#include "platform/widgets/FolderList.h"
#include "platform/widgets/FrameBox.h"
#include "platform/widgets/InterfaceFace.h"
#include "platform/widgets/NameBox.h"
#include "platform/widgets/OptionButton.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include <map>

namespace ui {

namespace {

// The desktop's interface face, proportional as "System" is.
const QString &desktopFace()
{
    static const QString face =
        platform::proportionalInterfaceFace(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    return face;
}

QFont fontFor(const Font &design)
{
    QFont font;
    QStringList families;
    if (design.face == Font::Gothic) {
        // The design's face where it is installed; else IPAPGothic, which has
        // its metrics. (Asking for a missing face costs a fontconfig lookup
        // for every font made from it.)
        static const bool designFaceInstalled =
            QFontDatabase::hasFamily(QStringLiteral(u"ＭＳ Ｐゴシック"));
        if (designFaceInstalled)
            families.append(QStringLiteral(u"ＭＳ Ｐゴシック"));
        families.append(QStringLiteral(u"IPAPGothic"));
    } else {
        families = {desktopFace(), QStringLiteral(u"IPAPGothic")};
    }
    families.append(QStringLiteral(u"Noto Sans CJK JP"));
    font.setFamilies(families);
    font.setPixelSize(design.pixelHeight);
    font.setBold(design.bold);
    return font;
}

// The system's colours are the classic light ones the design was drawn
// with, not the desktop's: a dark theme would put white text on the
// design's light faces.
QColor colourFor(const Colour &colour, QPalette::ColorRole systemRole)
{
    switch (colour.role) {
    case Colour::Rgb:
        return QColor::fromRgb(colour.rgb);
    case Colour::SystemWindow:
        return platform::classicPalette().color(QPalette::Base);
    case Colour::NotSet:
        break;
    }
    return platform::classicPalette().color(systemRole);
}

// Paints a control in its colours, for whichever roles its kind draws with.
void applyColours(QWidget *widget, const ControlRow &row)
{
    QPalette palette = widget->palette();
    const QColor back = colourFor(row.background, QPalette::Window);
    const QColor text = colourFor(row.text, QPalette::WindowText);
    switch (row.kind) {
    case Kind::Label:
    case Kind::Frame:
    case Kind::OptionButton:
        // Buttons fill with the Button role, the others with Window.
        widget->setAutoFillBackground(true);
        palette.setColor(QPalette::Window, back);
        palette.setColor(QPalette::Button, back);
        palette.setColor(QPalette::WindowText, text);
        break;
    case Kind::CommandButton:
        palette.setColor(QPalette::Button, back);
        palette.setColor(QPalette::ButtonText, colourFor(row.text, QPalette::ButtonText));
        break;
    case Kind::TextBox:
    case Kind::FileList:
    case Kind::FolderList:
    case Kind::DriveList:
        palette.setColor(QPalette::Base, back);
        palette.setColor(QPalette::Button, back);
        palette.setColor(QPalette::Window, back);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::ButtonText, text);
        palette.setColor(QPalette::WindowText, text);
        break;
    }
    widget->setPalette(palette);
}

void applyLabelSettings(QLabel *label, unsigned settings)
{
    if (settings & Border) {
        label->setFrameShape(QFrame::Box);
        label->setLineWidth(1);
    }
    Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft;
    if (settings & AlignRight)
        align = Qt::AlignVCenter | Qt::AlignRight;
    if (settings & AlignCentre)
        align = Qt::AlignCenter;
    label->setAlignment(align);
}

} // namespace

QString formTitle()
{
    return QStringLiteral(u"ミモザ File Name") + QChar(0x3000) + QString(3, u' ') +
           QStringLiteral(u"Ver 5.1") + QString(30, u' ') + QStringLiteral(u"By Kelmori") +
           QString(4, u' ') + QStringLiteral(u"Orvenna");
}

Form1::Form1(const platform::DriveSource &drives, platform::Desktop &desktop, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      m_desktop(desktop), m_drives(drives)
{
    // Every wait on a drive from here on keeps the window painted.
    platform::setWhileWaiting(&platform::BusyRun::answerOnce);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(formTitle());
    setFont(fontFor(FormFont));

    buildMenu();
    buildControls();
    m_browser = std::make_unique<browse::FolderBrowser>(
        browse::FolderBrowser::Controls{m_drive1, m_dir1, m_file1, m_label1, m_label2}, m_desktop);
    showStartingLists();
    wireEvents();

    // The client area (below the menu bar) has the design's place and size.
    // The user may enlarge the window by its border; a maximize is undone
    // (changeEvent).
    const int menuHeight = menuBar()->sizeHint().height();
    setGeometry(twipsToPixels(ClientLeftTwips), twipsToPixels(ClientTopTwips) - menuHeight,
                twipsToPixels(ClientWidthTwips), twipsToPixels(ClientHeightTwips) + menuHeight);

    m_browser->RecordStartDrive();
    m_drive1->setFocus(Qt::OtherFocusReason);
    // A start folder that cannot be read to its end is told as any other
    // folder is: its empty list is not its files.
    if (m_file1->error() != 0)
        m_browser->reportFolderError(m_file1->path(), m_file1->error());
}

Form1::~Form1() = default;

void Form1::buildMenu()
{
    QMenu *menu = menuBar()->addMenu(QStringLiteral(u"Information (&I)"));
    menu->setObjectName(QStringLiteral("Infor_File"));
    menu->menuAction()->setObjectName(QStringLiteral("Infor_File"));
    QAction *version = menu->addAction(QStringLiteral(u"バージョン情報 (&V)"));
    version->setObjectName(QStringLiteral("Infor_Ver"));
    QAction *help = menu->addAction(QStringLiteral(u"ヘルプ (&H)"));
    help->setObjectName(QStringLiteral("Infor_Help"));
    connect(version, &QAction::triggered, this, [this] { ShowVersionMessage(m_desktop); });
    connect(help, &QAction::triggered, this, [this] { ShowHelpMessage(m_desktop); });
    // The menus keep the window's classic look on every desktop theme, and F10
    // enters the menu bar as on classic desktops.
    platform::useClassicLook(menuBar());
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this,
            [this] { platform::toggleMenuBarByKeyboard(menuBar()); });
}

void Form1::buildControls()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setAutoFillBackground(true);
    // The controls keep one look and the classic colours whatever the
    // desktop's style and palette; the menu bar and the message boxes follow
    // the desktop.
    QStyle *style = platform::classicStyle();
    platform::useStyle(m_client, style);
    QPalette palette = platform::classicPalette();
    palette.setColor(QPalette::Window, QColor::fromRgb(FormBackground));
    m_client->setPalette(palette);
    setCentralWidget(m_client);

    std::map<QString, QWidget *> byName;
    QWidget *previousInTabOrder = nullptr;
    for (const ControlRow &row : Form1Controls) {
        const QString name = QString::fromLatin1(row.name);
        QWidget *parent = row.parent ? byName.at(QString::fromLatin1(row.parent)) : m_client;
        const QString caption = row.caption ? QString::fromUtf16(row.caption) : QString();
        QWidget *widget = nullptr;
        switch (row.kind) {
        case Kind::DriveList:
            widget = m_drive1 = new platform::DriveList(m_drives, parent);
            break;
        case Kind::FolderList:
            widget = m_dir1 = new platform::FolderList(parent);
            break;
        case Kind::FileList:
            widget = m_file1 = new platform::FileList(parent);
            break;
        case Kind::CommandButton:
            widget = new platform::CommandButton(caption, parent);
            break;
        case Kind::Label: {
            // The displays show texts of any length; captions are fixed.
            auto *label =
                row.caption ? new QLabel(caption, parent) : new platform::DisplayLabel(parent);
            label->setTextFormat(Qt::PlainText);
            applyLabelSettings(label, row.settings);
            widget = label;
            break;
        }
        case Kind::Frame:
            widget = new platform::FrameBox(caption, parent);
            break;
        case Kind::OptionButton: {
            auto *option = new platform::OptionButton(caption, parent);
            option->setChecked(row.settings & SelectedAtStart); // raises no click
            widget = option;
            break;
        }
        case Kind::TextBox:
            widget = m_text1 = new platform::NameBox(parent);
            break;
        }
        platform::useStyle(widget, style);
        widget->setObjectName(name);
        widget->setFont(fontFor(row.font));
        applyColours(widget, row);
        widget->setGeometry(twipsToPixels(row.left), twipsToPixels(row.top),
                            twipsToPixels(row.width), twipsToPixels(row.height));
        if (row.settings & AutoSize)
            widget->adjustSize();
        const QString accessible =
            row.accessibleText ? QString::fromUtf16(row.accessibleText) : caption;
        if (row.kind == Kind::Label && !row.caption)
            widget->setAccessibleDescription(accessible);
        else // the blanks that place a caption mean nothing read aloud
            widget->setAccessibleName(QString(accessible).remove(u'&').trimmed());
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previousInTabOrder)
                setTabOrder(previousInTabOrder, widget);
            previousInTabOrder = widget;
        }
        byName[name] = widget;
    }
    // Labels lie beneath the other controls, as on classic desktops, where a
    // label is painted on its window and controls stand above it:
    // Text1 stands above Label7 where they overlap.
    for (const ControlRow &row : Form1Controls)
        if (row.kind == Kind::Label)
            byName.at(QString::fromLatin1(row.name))->lower();
    m_command1 = qobject_cast<QPushButton *>(byName.at(QStringLiteral("Command1")));
    m_command2 = qobject_cast<QPushButton *>(byName.at(QStringLiteral("Command2")));
    m_frame1 = qobject_cast<QGroupBox *>(byName.at(QStringLiteral("Frame1")));
    m_frame2 = qobject_cast<QGroupBox *>(byName.at(QStringLiteral("Frame2")));
    m_label1 = qobject_cast<QLabel *>(byName.at(QStringLiteral("Label1")));
    m_label2 = qobject_cast<QLabel *>(byName.at(QStringLiteral("Label2")));
    m_label5 = qobject_cast<QLabel *>(byName.at(QStringLiteral("Label5")));
    m_announcer = new platform::Announcer(m_client);

    for (const ReaderText &row : ReaderTexts) {
        QWidget *widget = byName.at(QString::fromLatin1(row.control));
        if (row.name)
            widget->setAccessibleName(QString::fromUtf16(row.name));
        if (row.description)
            widget->setAccessibleDescription(QString::fromUtf16(row.description));
    }
    // A tree always shows a reader its column header, hidden or not: named
    // as the list, not "1".
    m_dir1->setHeaderLabel(m_dir1->accessibleName());

    // The name box's menu takes the classic look too; Shift+F10 opens it, as
    // the menu key does.
    m_text1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_text1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = m_text1->createStandardContextMenu();
        platform::useClassicLook(menu);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_text1->mapToGlobal(at));
    });
    auto *shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), m_text1);
    shiftF10->setContext(Qt::WidgetShortcut);
    connect(shiftF10, &QShortcut::activated, this,
            [this] { platform::openContextMenuByKeyboard(m_text1); });
}

void Form1::showStartingLists()
{
    // Read while the program started, when main() began it; one reading of
    // the folder gives both lists: with tens of thousands of files a second
    // one would delay the window.
    platform::StartFolder start = platform::takeStartFolder();
    m_drive1->showInitial(start.folder);
    m_dir1->showInitial(start.folder, m_drive1->drive(), std::move(start.contents.folders));
    m_file1->setListing(m_dir1->path(), start.contents.take(platform::EntryKind::Files));
}

void Form1::wireEvents()
{
    connect(m_drive1, &platform::DriveList::driveChanged, this,
            [this] { m_browser->FollowDrive(); });
    connect(m_dir1, &platform::FolderList::pathChanged, this, [this] {
        m_browser->FollowFolder();
        m_announcer->announce(folderAnnouncement(m_label2->text(), m_label1->text()));
    });
    connect(m_dir1, &platform::FolderList::openFailed, this,
            [this](const QByteArray &folder, int error) {
                m_browser->reportFolderError(folder, error);
            });

    for (int number = 1; number <= core::OptionCount; ++number) {
        auto *option = m_client->findChild<QRadioButton *>(QStringLiteral("Option%1").arg(number));
        const core::OptionChoice choice = core::optionChoice(number);
        connect(option, &QRadioButton::clicked, this, [this, choice] {
            core::applyOption(m_settings, choice);
            showPreview();
        });
    }
    connect(m_text1, &platform::NameBox::keyPressed, this, [this] {
        m_settings.NameText = m_text1->text();
        showPreview();
    });
    // A click renames with the name the preview showed before it. A press on
    // the button takes the focus from the name box, where an input method
    // then commits what it was composing, and the name changes under the
    // click: that click renames nothing, and the preview shows the new name
    // to be checked before the next click.
    auto *convert = static_cast<platform::CommandButton *>(m_command1);
    convert->watchDuringClick([this] { return m_settings.NameText; });
    connect(convert, &QPushButton::clicked, this, [this, convert] {
        if (!convert->changedDuringClick())
            RunBatchRename();
    });
    connect(m_command2, &QPushButton::clicked, this, [this] { FinishProgram(m_desktop); });
}

void Form1::showPreview()
{
    const QString preview = core::BuildPreview(m_settings);
    if (preview == m_label5->text())
        return;
    m_label5->setText(preview);
    m_announcer->announce(previewAnnouncement(preview));
}

void Form1::RunBatchRename()
{
    // A press that reaches the button by no input event (a screen reader's)
    // while a run goes on starts nothing.
    if (platform::BusyRun::running())
        return;
    // The file list's own folder: it is the listed one even before the first
    // folder change, when FolderPath is still empty. A list that is empty
    // because its folder could not be read has no files to rename: the run
    // says so rather than that it finished.
    core::BatchOutcome outcome;
    if (m_file1->error() != 0) {
        outcome = core::unreadFolder(m_file1->path(), m_file1->error());
    } else {
        // The renames (and the check that the folder is still there) wait on
        // the drive, seconds on a network drive: they run beside the window,
        // which keeps painting but takes no input until the last one. They
        // work on copies of what the window shows, the listed folder's handle
        // included, so that nothing the window's thread does can reach them.
        const int count = m_file1->count();
        QByteArrayList names;
        if (count <= core::NameTableSize)
            for (int i = 0; i < count; ++i)
                names.append(m_file1->entry(i));
        const QByteArray path = m_file1->path();
        const core::RenameSettings settings = m_settings;
        const platform::FolderHandle folder = m_file1->folder().duplicate();
        if (m_file1->folder().isOpen() && !folder.isOpen()) { // no descriptor to be had
            outcome = core::unreadFolder(path, folder.error());
        } else {
            platform::BusyRun::run([&] {
                outcome = core::renameListedFiles(
                    count, [&names](int i) { return names.at(i); }, folder, path, settings,
                    m_nameTable);
            });
            // What the run learnt of its drive serves the next run too.
            const platform::FolderHandle &listed = m_file1->folder();
            if (folder.lacksNoReplace() && listed.device() == folder.device() &&
                listed.inode() == folder.inode())
                listed.noteLacksNoReplace();
        }
    }
    m_desktop.beep();
    m_desktop.messageBox(core::batchMessage(outcome));
    // What a run cut short had left and this run did not remove: told after
    // the run's own message, which closes the run as it always does.
    if (!outcome.keptAside.empty() || !outcome.givenBack.empty())
        m_desktop.messageBox(
            core::asideMessage(outcome.folderPath, outcome.keptAside, outcome.givenBack));
}

void Form1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
        setWindowState(windowState() & ~Qt::WindowMaximized);
    QMainWindow::changeEvent(event);
}

QList<QWidget *> Form1::tabCycle() const
{
    auto selectedIn = [](const QGroupBox *frame) -> QWidget * {
        const QList<QRadioButton *> options = frame->findChildren<QRadioButton *>();
        for (QRadioButton *option : options)
            if (option->isChecked())
                return option;
        return options.value(0);
    };
    return {m_drive1,
            m_dir1,
            m_file1,
            m_command1,
            m_command2,
            selectedIn(m_frame1),
            selectedIn(m_frame2),
            m_text1};
}

bool Form1::focusNextPrevChild(bool next)
{
    const QList<QWidget *> cycle = tabCycle();
    QWidget *focus = focusWidget();
    qsizetype at = cycle.indexOf(focus);
    if (at < 0 && qobject_cast<QRadioButton *>(focus)) {
        // Any button of a group stands for the group's place in the cycle.
        for (qsizetype i = 0; i < cycle.size(); ++i)
            if (qobject_cast<QRadioButton *>(cycle[i]) &&
                cycle[i]->parentWidget() == focus->parentWidget())
                at = i;
    }
    if (at < 0)
        return QMainWindow::focusNextPrevChild(next);
    const qsizetype n = cycle.size();
    cycle[(at + (next ? 1 : n - 1)) % n]->setFocus(next ? Qt::TabFocusReason
                                                        : Qt::BacktabFocusReason);
    return true;
}

} // namespace ui
