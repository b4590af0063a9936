#pragma once

#include <QLineEdit>

namespace platform {

// A one-line text box that reports each key press before the key changes its
// text, so that a reader of text() at that moment sees the text without it.
// Each character that an input method commits is reported the same way, one
// by one, as if typed; the composition shown before a commit is not.
//
// Screen readers get its text from an accessible text of its own, which
// answers every question about characters, words, sentences and lines at
// every offset: the toolkit's own never returns when asked for the word at
// the end of the text.
//
// It takes a text of any length. A text far longer than any file name is
// laid out without the optional refinements of the font (kerning, ligatures;
// scripts that cannot be read without shaping keep it): the box lays out its
// whole text at every key, and for 100,000 characters those refinements were
// most of a key's cost.
class NameBox : public QLineEdit {
    Q_OBJECT
public:
    // The length from which the refinements are left out: far beyond the
    // 255 bytes a file name may have, so that every name is drawn in full.
    static constexpr int PlainLayoutFrom = 4096;

    explicit NameBox(QWidget *parent = nullptr);

    // Where the character at offset is drawn, in the box's coordinates; empty
    // past the end.
    QRect characterBox(int offset) const;

Q_SIGNALS:
    void keyPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void followLength();
};

} // namespace platform
