#include "platform/widgets/CommandButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <utility>

namespace platform {

CommandButton::CommandButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setAutoDefault(false);
    setDefault(false);
}

void CommandButton::watchDuringClick(std::function<QString()> value)
{
    m_value = std::move(value);
}

bool CommandButton::changedDuringClick() const
{
    return m_pressedByMouse && m_value && m_value() != m_valueAtPress;
}

bool CommandButton::event(QEvent *event)
{
    // The window exists once it is shown; installing the filter again
    // replaces the earlier one.
    if (event->type() == QEvent::Show && m_value)
        if (QWindow *window = this->window()->windowHandle())
            window->installEventFilter(this);
    return QPushButton::event(event);
}

bool CommandButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // Any press starts afresh; one on the button reads the value before
        // the focus moves.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        m_pressedByMouse = m_value && window()->childAt(at) == this;
        if (m_pressedByMouse)
            m_valueAtPress = m_value();
    }
    return QPushButton::eventFilter(watched, event);
}

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    m_pressedByMouse = false;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // One press per press of the key: a held Enter does not start the
        // command again behind the message it shows.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CommandButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event); // raises clicked()
    m_pressedByMouse = false;
}

} // namespace platform
