/*
 * Shows an item's whole text as a tool tip when drawing it whole would reach past the visible part
 * of its box, and hides any tip otherwise.
 */
#include "platform/widgets/WholeTextTip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace platform {

bool WholeTextTip::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                             const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // What the item would take to be drawn whole, from where it starts.
    const QRect whole(option.rect.topLeft(),
                      QSize(sizeHint(option, index).width(), option.rect.height()));
    // Clipped to the viewport, so an item scrolled partly out of view counts as cut short.
    const QRect shown = option.rect & view->viewport()->rect();
    if (whole.left() < shown.left() || whole.right() > shown.right()) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(),
                           view->viewport(), option.rect);
    } else {
        QToolTip::hideText();
    }
    // Handled either way, even when the tip is hidden.
    return true;
}

} // namespace platform
