#include "platform/widgets/DisplayLabel.h"

#include "platform/widgets/ClassicStyle.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace platform {

QRect DisplayLabel::textBox() const
{
    return contentsRect().adjusted(margin(), 0, -margin(), 0);
}

QRect DisplayLabel::labelTextBox() const
{
    // As QLabel places a plain text: inside the margin, and, with a frame
    // and no indent set, half an "x" in from the side the text keeps to.
    QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int indent = this->indent();
    if (indent < 0 && frameWidth())
        indent = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(direction(), alignment());
        if (align & Qt::AlignLeft)
            box.setLeft(box.left() + indent);
        if (align & Qt::AlignRight)
            box.setRight(box.right() - indent);
        if (align & Qt::AlignTop)
            box.setTop(box.top() + indent);
        if (align & Qt::AlignBottom)
            box.setBottom(box.bottom() - indent);
    }
    return box;
}

Qt::LayoutDirection DisplayLabel::direction() const
{
    return text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

QString DisplayLabel::shownText(bool &whole) const
{
    const QString all = text();
    const QFontMetrics metrics = fontMetrics();
    const int width = textBox().width();
    // A text far wider than the box is cut to its two ends first, each wider
    // than the box by itself: the middle elision takes from both ends until
    // they fill the box, so it never reaches what lies between them, and
    // laying that out would be the whole cost of a long text.
    QString ends = all;
    for (qsizetype end = 64; end * 2 < all.size(); end *= 2) {
        const QString head = all.first(end);
        const QString tail = all.last(end);
        if (metrics.horizontalAdvance(head) > width && metrics.horizontalAdvance(tail) > width) {
            ends = head + tail;
            break;
        }
    }
    whole = ends.size() == all.size() && metrics.horizontalAdvance(all) <= width;
    return whole ? all : metrics.elidedText(ends, Qt::ElideMiddle, width);
}

bool DisplayLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        bool whole = true;
        shownText(whole);
        if (!whole) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
            return true;
        }
    }
    return QLabel::event(event);
}

void DisplayLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A plain one-line border is drawn on whole device pixels: QFrame's own
    // can fall outside the label at a fractional scale (the path display
    // lost its right border at 1.25).
    if (frameShape() == QFrame::Box && frameShadow() == QFrame::Plain)
        drawPixelFrame(&painter, frameRect(), palette().color(foregroundRole()), lineWidth());
    else
        drawFrame(&painter);
    const int flags =
        int(QStyle::visualAlignment(direction(), alignment())) |
        (direction() == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    bool whole = true;
    const QString shown = shownText(whole);
    if (whole) {
        style()->drawItemText(&painter, labelTextBox(), flags, palette(), isEnabled(), shown,
                              foregroundRole());
        return;
    }
    style()->drawItemText(&painter, textBox(), int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace platform
