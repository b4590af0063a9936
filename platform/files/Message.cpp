#include "platform/files/Message.h"

#include "platform/files/NativeName.h"

#include <QTextBoundaryFinder>

namespace platform {

namespace {

// The nearest place at or before (towards the start) or at or after position
// where a character ends: a cut never splits a character made of several
// units (a surrogate pair, a letter and its marks).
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
    if (text.size() <= QuotedLength)
        return visibleText(text);
    const qsizetype head = characterEdge(text, QuotedLength / 2, true);
    const qsizetype tail = characterEdge(text, text.size() - (QuotedLength - 1) / 2, false);
    return visibleText(text.left(head)) + QChar(u'…') + visibleText(text.mid(tail));
}

QString quoted(const QByteArray &name)
{
    return quoted(displayName(name));
}

} // namespace platform
