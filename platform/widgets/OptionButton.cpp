#include "platform/widgets/OptionButton.h"

#include <QKeyEvent>

namespace platform {

bool OptionButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void OptionButton::keyPressEvent(QKeyEvent *event)
{
    bool forward = false;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        forward = true;
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        break;
    default:
        QRadioButton::keyPressEvent(event);
        return;
    }
    // The focus chain is the tab order; it is a closed ring, so the walk
    // comes back to this button when it is alone in its frame.
    QWidget *next = this;
    do {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    } while (next != this &&
             !(qobject_cast<OptionButton *>(next) && next->parentWidget() == parentWidget() &&
               next->isVisible() && next->isEnabled()));
    auto *option = static_cast<OptionButton *>(next);
    option->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    option->click();
    event->accept();
}

} // namespace platform
