#include "platform/widgets/DisplayLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace platform {

QRect DisplayLabel::textBox() const
{
    return contentsRect().adjusted(margin(), 0, -margin(), 0);
}

bool DisplayLabel::fits() const
{
    return fontMetrics().horizontalAdvance(text()) <= textBox().width();
}

bool DisplayLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !fits()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void DisplayLabel::paintEvent(QPaintEvent *event)
{
    if (fits()) {
        QLabel::paintEvent(event);
        return;
    }
    QFrame::paintEvent(event); // the border
    QPainter painter(this);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, textBox().width());
    style()->drawItemText(&painter, textBox(), int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace platform
