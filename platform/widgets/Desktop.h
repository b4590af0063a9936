#pragma once

#include "platform/files/Message.h"

#include <QPointer>
#include <QWidget>

namespace platform {

// The alert sound, the modal message box and the end of the program. Tests
// put a recorder in its place, so that no box ever waits for a person.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual void beep() = 0;
    // Modal; returns when the user dismisses the box, whose one button is OK.
    virtual void messageBox(const Message &message) = 0;
    virtual void endProgram() = 0;
};

class QtDesktop final : public Desktop {
public:
    // Message boxes are modal over this window.
    void setWindow(QWidget *window) { m_window = window; }

    void beep() override;
    void messageBox(const Message &message) override;
    void endProgram() override;

private:
    QPointer<QWidget> m_window;
};

} // namespace platform
