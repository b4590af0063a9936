/*
 * Paints the group box flat: a background fill, a grey frame starting half a text line down, then
 * a background strip that blanks the frame behind the title.
 */
#include "platform/widgets/FrameBox.h"

#include "platform/widgets/ClassicStyle.h"

#include <QPainter>

namespace platform {

void FrameBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QFontMetrics metrics(font());
    drawPixelFrame(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0),
                   QColor(0x80, 0x80, 0x80));
    // Being 4 pixels wider than the title, centred text leaves 2 pixels of background on each
    // side, starting 6 in from the left.
    const QRect caption(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    painter.fillRect(caption, palette().window());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextShowMnemonic, title());
}

} // namespace platform
