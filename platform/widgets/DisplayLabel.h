#pragma once

#include <QLabel>

namespace platform {

// A one-line display whose text may be longer than its box: it shows the
// start and the end of the text with "…" between them, so that both the top
// of a path and the folder itself stay in view. text() is always the whole
// text, and a cut text shows whole in its tool tip. It draws itself, text and
// plain border alike, so that the border stays on its own pixels at any scale.
class DisplayLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textBox() const;      // where a cut text is drawn
    QRect labelTextBox() const; // where a whole text is drawn, as QLabel draws it
    Qt::LayoutDirection direction() const;
    // The text as shown in textBox(): whole when it fits (whole set), else
    // its two ends with "…" between them.
    QString shownText(bool &whole) const;
};

} // namespace platform
