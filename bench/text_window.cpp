// A reference for start-up, beside the bare window: the least a window that
// shows Japanese text must do before it maps — a menu bar, and one label in
// a Japanese face, measured before the window is shown. It pays for
// fontconfig, the font database and one font, which the bare window only
// meets after it has mapped. Takes "WIDTHxHEIGHT" like the bare window.

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int width = 640;
    int height = 480;
    if (argc > 1)
        std::sscanf(argv[1], "%dx%d", &width, &height);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral(u"テキスト"));
    window.menuBar()->addMenu(QStringLiteral(u"Information (&I)"));
    auto *label = new QLabel(QStringLiteral(u"ミモザ File Name"), &window);
    QFont font;
    font.setFamilies({QStringLiteral(u"IPAPGothic"), QStringLiteral(u"Noto Sans CJK JP")});
    font.setPixelSize(18);
    label->setFont(font);
    label->adjustSize();
    window.setCentralWidget(label);
    window.resize(width, height);
    window.show();
    return app.exec();
}
