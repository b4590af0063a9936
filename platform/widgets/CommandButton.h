#pragma once

#include <QPushButton>

namespace platform {

// A command button that Enter presses, as Space does, while it has the
// focus. It is never a default button: Enter elsewhere does not reach it.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(const QString &caption, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace platform
