#include "platform/files/Message.h"

#include "platform/files/NativeName.h"

#include <QTextBoundaryFinder>

namespace platform {

namespace {

// Where the text shown reaches width characters, counted from the start
// (forward) or from the end: a character beyond U+FFFF is one, not its two
// UTF-16 units, and a control character is as wide as its name shown
// (visibleText), so that a name of line breaks is no longer than any other.
qsizetype afterWidth(const QString &text, qsizetype width, bool forward)
{
    qsizetype at = forward ? 0 : text.size();
    while (forward ? at < text.size() : at > 0) {
        qsizetype units = 1;
        if (forward && at + 1 < text.size() && text.at(at).isHighSurrogate() &&
            text.at(at + 1).isLowSurrogate())
            units = 2;
        if (!forward && at >= 2 && text.at(at - 1).isLowSurrogate() &&
            text.at(at - 2).isHighSurrogate())
            units = 2;
        const QChar c = text.at(forward ? at : at - 1);
        const qsizetype shown =
            isShownByName(c.unicode()) ? controlName(c.unicode()).size() + 2 : 1;
        if (shown > width)
            break;
        width -= shown;
        at += forward ? units : -units;
    }
    return at;
}

// The nearest place at or before (towards the start) or at or after position
// where a character ends: a cut never parts a letter from its marks.
qsizetype characterEdge(const QString &text, qsizetype position, bool towardsStart)
{
    QTextBoundaryFinder edges(QTextBoundaryFinder::Grapheme, text);
    edges.setPosition(position);
    if (edges.isAtBoundary())
        return position;
    const qsizetype edge = towardsStart ? edges.toPreviousBoundary() : edges.toNextBoundary();
    return edge < 0 ? position : edge;
}

} // namespace

QString quoted(const QString &text)
{
    if (afterWidth(text, QuotedLength, true) == text.size())
        return visibleText(text);
    const qsizetype head = characterEdge(text, afterWidth(text, QuotedLength / 2, true), true);
    const qsizetype tail =
        characterEdge(text, afterWidth(text, (QuotedLength - 1) / 2, false), false);
    return visibleText(text.first(head)) + QChar(u'…') + visibleText(text.sliced(tail));
}

QString quoted(const QByteArray &name)
{
    return quoted(displayName(name));
}

} // namespace platform
