#include "platform/files/Drives.h"
#include "platform/widgets/Desktop.h"
#include "ui/Form1.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
