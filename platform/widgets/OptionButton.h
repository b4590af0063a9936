#pragma once

#include <QRadioButton>

namespace platform {

// An option button as classic desktops have it: a click anywhere in its
// rectangle chooses it, and the arrow keys move the choice through the
// buttons of its frame in their tab order, round and round, each move a
// click; they never leave the frame.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace platform
