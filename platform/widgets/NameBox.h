#pragma once

#include <QLineEdit>

namespace platform {

// A one-line text box that reports each key press before the key changes its
// text, so that a reader of text() at that moment sees the text without it.
// It takes a text of any length.
class NameBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NameBox(QWidget *parent = nullptr);

Q_SIGNALS:
    void keyPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace platform
