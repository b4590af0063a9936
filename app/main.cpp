#include "platform/files/Drives.h"
#include "platform/files/StartFolder.h"
#include "platform/widgets/Desktop.h"
#include "platform/widgets/InterfaceFace.h"
#include "platform/widgets/ToolkitTexts.h"
#include "ui/Form1.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

namespace {

// What Qt says while it connects to the desktop, held back: when it cannot
// connect it says several lines and aborts, and the user gets one plain
// line and status 1 instead; when it can, what it said goes out as usual.
struct StartMessage {
    QtMsgType type;
    const char *file, *function, *category; // static texts
    int line;
    QString text;
};
QList<StartMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;

void holdStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fputs("mimoza-filename: グラフィカルなデスクトップが必要です (needs a graphical "
                   "desktop: no display could be opened)\n",
                   stderr);
        std::_Exit(1);
    }
    heldMessages.append(
        {type, context.file, context.function, context.category, context.line, text});
}

} // namespace

int main(int argc, char *argv[])
{
    // The start folder is read while the libraries load and Qt connects to
    // the desktop, on the core that would otherwise wait.
    platform::beginReadingStartFolder();

    // The program takes no arguments: Qt would read its own options from the
    // command line (-qwindowtitle, -qwindowgeometry, -style, -platform...),
    // so it is given the program's name alone. Qt's environment variables
    // (QT_QPA_PLATFORM...) still work.
    static int qtArgc = 1;
    static char *qtArgv[] = {argc > 0 ? argv[0] : const_cast<char *>("mimoza-filename"), nullptr};

    previousHandler = qInstallMessageHandler(holdStartMessage);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(previousHandler);
    for (const StartMessage &held : std::as_const(heldMessages)) {
        const QMessageLogContext context(held.file, held.line, held.function, held.category);
        qt_message_output(held.type, context, held.text);
    }
    heldMessages.clear();

    platform::installJapaneseToolkitTexts();
    // The drop-down menu and the message boxes looked typewritten in a
    // Japanese locale, where the desktop's face can be IPAGothic.
    platform::useProportionalApplicationFace();
    // Only the name: a display name would be appended to every window title.
    QApplication::setApplicationName(QStringLiteral(u"ミモザ File Name V5.1"));
    QApplication::setApplicationVersion(QStringLiteral("5.01"));
    QGuiApplication::setDesktopFileName(QStringLiteral("mimoza-filename"));
    // The window icons are PNGs read by Qt's own reader: told the format and
    // not to guess it, the reader loads no image plugin to probe the file.
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        QImageReader reader(QStringLiteral(":/icons/%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QApplication::setWindowIcon(icon);

    platform::SystemDrives drives;
    platform::QtDesktop desktop;
    ui::Form1 window(drives, desktop);
    desktop.setWindow(&window);
    window.show();
    return app.exec();
}
