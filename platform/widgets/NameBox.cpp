#include "platform/widgets/NameBox.h"

#include <QKeyEvent>

namespace platform {

void NameBox::keyPressEvent(QKeyEvent *event)
{
    // Keys that type something, and Enter, Backspace and Esc (which carry a
    // control character); bare modifiers and cursor keys are not key presses.
    if (!event->text().isEmpty())
        Q_EMIT keyPressed();
    QLineEdit::keyPressEvent(event);
}

} // namespace platform
