#pragma once

#include <QLineEdit>

namespace platform {

// A one-line text box that reports each key press before the key changes its
// text, so that a reader of text() at that moment sees the text without it.
// Each character that an input method commits is reported the same way, one
// by one, as if typed; the composition shown before a commit is not.
// It takes a text of any length.
//
// Screen readers get its text from an accessible text of its own, which
// answers every question about characters, words, sentences and lines at
// every offset: the toolkit's own never returns when asked for the word at
// the end of the text.
class NameBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NameBox(QWidget *parent = nullptr);

    // Where the character at offset is drawn, in the box's coordinates; empty
    // past the end.
    QRect characterBox(int offset) const;

Q_SIGNALS:
    void keyPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
};

} // namespace platform
