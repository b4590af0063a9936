// The least a Qt Widgets program can do to put a window on the screen: one
// empty top-level widget, of the size given as "WIDTHxHEIGHT" (the size of the
// window it stands in for, so that both have the same backing store).

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int width = 640;
    int height = 480;
    if (argc > 1)
        std::sscanf(argv[1], "%dx%d", &width, &height);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(width, height);
    window.show();
    return app.exec();
}
