#pragma once

#include <QPalette>
#include <QProxyStyle>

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
class ClassicStyle : public QProxyStyle {
    Q_OBJECT
public:
    ClassicStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

// The one ClassicStyle of the program, owned by the application object, so
// that it outlives every window.
QStyle *classicStyle();

// Gives root and every widget inside it the style instead of the
// application's. A drop-down list makes its pop-up list now, so that the
// list takes the style too.
void useStyle(QWidget *root, QStyle *style);

} // namespace platform
