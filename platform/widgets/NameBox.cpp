#include "platform/widgets/NameBox.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include <limits>

namespace platform {

NameBox::NameBox(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max()); // the toolkit's own limit is 32,767
    connect(this, &QLineEdit::textChanged, this, &NameBox::followLength);
}

void NameBox::followLength()
{
    QFont face = font();
    const bool plain = face.styleStrategy() & QFont::PreferNoShaping;
    if (plain == (text().size() >= PlainLayoutFrom))
        return;
    face.setStyleStrategy(QFont::StyleStrategy(face.styleStrategy() ^ QFont::PreferNoShaping));
    setFont(face);
}

void NameBox::keyPressEvent(QKeyEvent *event)
{
    // Keys that type something, and Enter, Backspace and Esc (which carry a
    // control character); bare modifiers and cursor keys are not key presses.
    if (!event->text().isEmpty())
        Q_EMIT keyPressed();
    QLineEdit::keyPressEvent(event);
}

void NameBox::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        // Composing, or taking text away: nothing is typed.
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // A committed text arrives as typed: one character at a time, each
    // reported before it goes in. The first one takes the place of the
    // selection or of the range the input method replaces; the last one
    // brings the new composition (if any) and its attributes, whose places
    // refer to the text after the whole commit.
    for (qsizetype at = 0; at < commit.size();) {
        const qsizetype length = commit.at(at).isHighSurrogate() && at + 1 < commit.size() &&
                                         commit.at(at + 1).isLowSurrogate()
                                     ? 2
                                     : 1;
        const bool first = at == 0;
        const bool last = at + length == commit.size();
        QInputMethodEvent one(last ? event->preeditString() : QString(),
                              last ? event->attributes() : QList<QInputMethodEvent::Attribute>());
        one.setCommitString(commit.mid(at, length), first ? event->replacementStart() : 0,
                            first ? event->replacementLength() : 0);
        Q_EMIT keyPressed();
        QLineEdit::inputMethodEvent(&one);
        at += length;
    }
    event->accept();
}

} // namespace platform
