#pragma once

#include <QPushButton>

#include <functional>

namespace platform {

// A command button that Enter presses, as Space does, while it has the
// focus. It is never a default button: Enter elsewhere does not reach it.
//
// A mouse press reaches the window before the button: the focus moves to the
// button first, and the control that loses it may change on the way (an
// input method commits the text it was composing there). The button can
// watch a value across a mouse click for that: it reads the value when the
// press reaches the window, before anything moves, and tells at the click
// whether it changed since.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(const QString &caption, QWidget *parent = nullptr);

    void watchDuringClick(std::function<QString()> value);
    // While clicked() is raised by the mouse: whether the watched value
    // changed between the press and the click. False for a click by a key or
    // by a screen reader, which moves nothing first.
    bool changedDuringClick() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<QString()> m_value;
    QString m_valueAtPress;
    bool m_pressedByMouse = false;
};

} // namespace platform
