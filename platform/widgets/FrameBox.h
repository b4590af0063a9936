#pragma once

#include <QGroupBox>

namespace platform {

// A frame around a group of option buttons, drawn flat in its own colours:
// the whole rectangle in the background colour, a one-line border, and the
// caption at the top left standing on the border line. (The style's group
// box shades its inside, which would change the frame's colour.)
class FrameBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace platform
