#pragma once

#include <QStyledItemDelegate>

namespace platform {

// Draws a list's items as the list would, and shows an item's whole text in
// its tool tip when the item is drawn cut short: its box is narrower than the
// text needs, or the list has scrolled part of it out of view. A screen
// reader gets the whole text anyway (it is the item's name).
class WholeTextTip : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

} // namespace platform
