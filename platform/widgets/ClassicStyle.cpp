#include "platform/widgets/ClassicStyle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

namespace platform {

namespace {

const QColor FocusInk(0x00, 0x00, 0x00);
const QColor EdgeInk(0x80, 0x80, 0x80);

// A frame of width pixels just inside rect, in the painter's coordinates.
void drawEdge(QPainter *painter, const QRect &r, const QColor &colour, int width)
{
    painter->fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
    painter->fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
    painter->fillRect(QRect(r.left(), r.top(), width, r.height()), colour);
    painter->fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), colour);
}

// The edge of a control: grey, or two pixels of black while it has the focus.
void drawControlEdge(QPainter *painter, const QStyleOption *option)
{
    if (option->state & QStyle::State_HasFocus)
        drawPixelFrame(painter, option->rect, FocusInk, 2);
    else
        drawPixelFrame(painter, option->rect, EdgeInk, 1);
}

} // namespace

QPalette classicPalette()
{
    const QColor face(0xEF, 0xEF, 0xEF);
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::Button, face);
        palette.setColor(group, QPalette::Light, Qt::white);
        palette.setColor(group, QPalette::Midlight, QColor(0xCA, 0xCA, 0xCA));
        palette.setColor(group, QPalette::Dark, QColor(0x9F, 0x9F, 0x9F));
        palette.setColor(group, QPalette::Mid, QColor(0xB8, 0xB8, 0xB8));
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Window, face);
        palette.setColor(group, QPalette::Shadow, QColor(0x76, 0x76, 0x76));
        palette.setColor(group, QPalette::Highlight, QColor(0x00, 0x00, 0x80));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, QColor(0x00, 0x00, 0xFF));
        palette.setColor(group, QPalette::LinkVisited, QColor(0xFF, 0x00, 0xFF));
        palette.setColor(group, QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
        palette.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
        palette.setColor(group, QPalette::ToolTipText, Qt::black);
        palette.setColor(group, QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    }
    // Nothing in the window is ever disabled; the roles are set all the same,
    // so that none comes from the desktop.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        if (r != QPalette::NoRole)
            palette.setColor(QPalette::Disabled, r, palette.color(QPalette::Active, r));
    }
    for (const QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, r, QColor(0x76, 0x76, 0x76));
    return palette;
}

void drawPixelFrame(QPainter *painter, const QRect &rect, const QColor &colour, int width)
{
    const QTransform toDevice = painter->deviceTransform();
    if (toDevice.type() <= QTransform::TxTranslate) {
        drawEdge(painter, rect, colour, width);
        return;
    }
    // The device pixels that the rectangle covers, each edge rounded on its
    // own as Qt rounds the edges of the area a widget may paint; rounding the
    // place and the size instead can put the last row one pixel outside it.
    const QRectF mapped = toDevice.mapRect(QRectF(rect));
    const QRect device(QPoint(qRound(mapped.left()), qRound(mapped.top())),
                       QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1));
    const int line = std::max(1, qRound(width * toDevice.m11()));
    painter->save();
    painter->setWorldTransform(toDevice.inverted() * painter->worldTransform());
    drawEdge(painter, device, colour, line);
    painter->restore();
}

ClassicStyle::ClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ClassicStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                 QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_FrameFocusRect: {
        // A dotted line, in black or, on a dark selection, in white.
        QColor ink = FocusInk;
        if (const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(option))
            if (focus->backgroundColor.isValid() && focus->backgroundColor.lightness() < 128)
                ink = Qt::white;
        painter->save();
        QPen pen(ink, 1, Qt::CustomDashLine);
        pen.setDashPattern({1, 1});
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    case PE_PanelButtonCommand: {
        // A flat face in the button's own colour.
        QColor face = option->palette.color(QPalette::Button);
        if (option->state & (State_Sunken | State_On))
            face = face.darker(115);
        painter->fillRect(option->rect, face);
        drawControlEdge(painter, option);
        return;
    }
    case PE_PanelLineEdit:
        painter->fillRect(option->rect, option->palette.color(QPalette::Base));
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option))
            if (frame->lineWidth > 0)
                drawControlEdge(painter, option);
        return;
    case PE_FrameLineEdit:
        drawControlEdge(painter, option);
        return;
    case PE_Frame:
        if (qobject_cast<const QAbstractItemView *>(widget)) {
            drawControlEdge(painter, option);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ClassicStyle::drawControl(ControlElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const
{
    if (element == CE_MenuBarItem && (option->state & State_Selected)) {
        // Fusion marks a title only while its drop-down is open; a title
        // chosen from the keyboard (Alt, F10) is marked the same way.
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            QStyleOptionMenuItem open = *item;
            open.state |= State_Sunken;
            QProxyStyle::drawControl(element, &open, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int ClassicStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ComboBox_Popup:
        // The drop-down shows a plain list in the control's own colours, not
        // a menu in the desktop's.
        return 0;
    case SH_UnderlineShortcut:
        // The menus' access keys are always shown, as the design draws them.
        return 1;
    case SH_MenuBar_AltKeyNavigation:
        return 1;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QSize ClassicStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                     const QSize &size, const QWidget *widget) const
{
    QSize needed = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        // Fusion cuts a caption to its room as measured with the "&" of its
        // access key still in it, while the menu measures it without: in a
        // larger face the caption lost its middle (「バージョン... (V)」).
        // Every item gets room for one "&" more, with or without one, so
        // that the menu's width does not hang on the mark.
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option))
            needed.rwidth() += QFontMetrics(item->font).horizontalAdvance(u'&');
    }
    return needed;
}

QStyle *classicStyle()
{
    static QPointer<ClassicStyle> style;
    if (!style) {
        style = new ClassicStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void useStyle(QWidget *root, QStyle *style)
{
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *widget : std::as_const(all))
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->view(); // makes the pop-up list and its parts
    all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *widget : std::as_const(all))
        widget->setStyle(style);
}

void useClassicLook(QWidget *menu)
{
    useStyle(menu, classicStyle());
    QList<QWidget *> all = menu->findChildren<QWidget *>();
    all.prepend(menu);
    for (QWidget *widget : std::as_const(all))
        if (qobject_cast<QMenu *>(widget) || qobject_cast<QMenuBar *>(widget))
            widget->setPalette(classicPalette());
}

void toggleMenuBarByKeyboard(QMenuBar *bar)
{
    // Qt enters (or leaves) a menu bar when Alt is pressed and released alone;
    // the menu bar watches its window for that press, so the press is played
    // there. (The event of a modifier key reports its own modifier flipped:
    // made without Alt, the press reports Alt held, as a real press does.)
    QWidget *window = bar->window();
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    press.ignore();
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(window, &release);
}

void openContextMenuByKeyboard(QWidget *control)
{
    const QPoint at = control->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at));
    QCoreApplication::sendEvent(control, &event);
}

} // namespace platform
