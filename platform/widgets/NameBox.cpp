#include "platform/widgets/NameBox.h"

#include <QKeyEvent>

#include <limits>

namespace platform {

NameBox::NameBox(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max()); // the toolkit's own limit is 32,767
}

void NameBox::keyPressEvent(QKeyEvent *event)
{
    // Keys that type something, and Enter, Backspace and Esc (which carry a
    // control character); bare modifiers and cursor keys are not key presses.
    if (!event->text().isEmpty())
        Q_EMIT keyPressed();
    QLineEdit::keyPressEvent(event);
}

} // namespace platform
