#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform {

// The flags value of a message box: always a single OK button, with this icon.
enum MessageFlags : int {
    PlainMessage = 0,
    StopIcon = 16,
    QuestionIcon = 32,
    ExclamationIcon = 48,
};

// The alert sound, the modal message box and the end of the program. Tests
// put a recorder in its place, so that no box ever waits for a person.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual void beep() = 0;
    // Modal; returns when the user dismisses the box. The answer is always OK (1).
    virtual int messageBox(const QString &text, int flags, const QString &title) = 0;
    virtual void endProgram() = 0;
};

class QtDesktop final : public Desktop {
public:
    // Message boxes are modal over this window.
    void setWindow(QWidget *window) { m_window = window; }

    void beep() override;
    int messageBox(const QString &text, int flags, const QString &title) override;
    void endProgram() override;

private:
    QPointer<QWidget> m_window;
};

} // namespace platform
