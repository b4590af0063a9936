#pragma once

#include <QPalette>
#include <QProxyStyle>

class QMenuBar;
class QWidget;

namespace platform {

// The light system colours the window was designed with: light grey faces,
// white text boxes, black text and a navy selection with white text. Every
// role of every group is set, so nothing of the desktop's palette shows
// through.
QPalette classicPalette();

// The look of the window's controls whatever style the desktop sets: Fusion
// with flat button and drop-down faces in their palette's colours, the
// drop-down list drawn as a plain list in the control's own colours, and a
// focus mark that shows whenever a control has the focus (not only after a
// key was pressed), in black, so that it stands out on every light face.
// Menus take it too: the chosen menu title is marked whenever it is chosen
// (also from the keyboard, with its drop-down closed), access-key letters are
// always underlined, and Alt alone enters the menu bar.
class ClassicStyle : public QProxyStyle {
    Q_OBJECT
public:
    ClassicStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
};

// The one ClassicStyle of the program, owned by the application object, so
// that it outlives every window.
QStyle *classicStyle();

// Gives root and every widget inside it the style instead of the
// application's. A drop-down list makes its pop-up list now, so that the
// list takes the style too.
void useStyle(QWidget *root, QStyle *style);

// Gives a menu bar or a menu (and the menus inside it) the classic look and
// colours. A menu is a window of its own, which takes no palette from the
// widget it belongs to, so each gets the palette itself.
void useClassicLook(QWidget *menu);

// A frame of width pixels just inside rect, on whole pixels of the device:
// at a fractional scale a line drawn on a control's last row or column can
// fall outside the pixels the control owns and vanish.
void drawPixelFrame(QPainter *painter, const QRect &rect, const QColor &colour, int width = 1);

// F10 as on classic desktops: enters the menu bar with its first title
// chosen, its drop-down closed, as Alt alone does; pressed again, leaves it.
void toggleMenuBarByKeyboard(QMenuBar *bar);

// Opens a control's context menu as the menu key does, at its text cursor.
void openContextMenuByKeyboard(QWidget *control);

} // namespace platform
