#include "platform/files/Message.h"

#include "platform/files/NativeName.h"

#include <QTextBoundaryFinder>

namespace platform {

namespace {

// Where the character count characters from the start (forward) or from the
// end lies: a character beyond U+FFFF is one, not its two UTF-16 units.
qsizetype afterCharacters(const QString &text, qsizetype count, bool forward)
{
    qsizetype at = forward ? 0 : text.size();
    for (; count > 0 && (forward ? at < text.size() : at > 0); --count) {
        if (forward)
            at += at + 1 < text.size() && text.at(at).isHighSurrogate() &&
                          text.at(at + 1).isLowSurrogate()
                      ? 2
                      : 1;
        else
            at -= at >= 2 && text.at(at - 1).isLowSurrogate() && text.at(at - 2).isHighSurrogate()
                      ? 2
                      : 1;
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
    // Counted in characters: one beyond U+FFFF is one, not two.
    if (afterCharacters(text, QuotedLength, true) == text.size())
        return visibleText(text);
    const qsizetype head = characterEdge(text, afterCharacters(text, QuotedLength / 2, true), true);
    const qsizetype tail =
        characterEdge(text, afterCharacters(text, (QuotedLength - 1) / 2, false), false);
    return visibleText(text.first(head)) + QChar(u'…') + visibleText(text.sliced(tail));
}

QString quoted(const QByteArray &name)
{
    return quoted(displayName(name));
}

} // namespace platform
