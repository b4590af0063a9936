#include "platform/widgets/NameBox.h"

#include <QAccessibleWidget>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace platform {

namespace {

// Where the text is cut into pieces of one kind: the start of each piece,
// then the end of the text. A single line is one piece.
QList<int> cuts(const QString &text, QAccessible::TextBoundaryType type)
{
    QList<int> at{0};
    const int length = int(text.size());
    QTextBoundaryFinder::BoundaryType kind = QTextBoundaryFinder::Grapheme;
    switch (type) {
    case QAccessible::CharBoundary:
        break;
    case QAccessible::WordBoundary:
        kind = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        kind = QTextBoundaryFinder::Sentence;
        break;
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::NoBoundary:
        if (length > 0)
            at.append(length);
        return at;
    }
    // Words and the runs between them are pieces alike. The finder's
    // position only moves forward, to -1 past the end.
    QTextBoundaryFinder finder(kind, text);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        if (kind != QTextBoundaryFinder::Word ||
            finder.boundaryReasons() &
                (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem))
            at.append(int(p));
    if (at.last() != length)
        at.append(length);
    return at;
}

bool isLineType(QAccessible::TextBoundaryType type)
{
    return type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary ||
           type == QAccessible::NoBoundary;
}

// The name box as a screen reader sees it: an editable text, with the
// toolkit's line edit's answers, except that each question about a piece of
// the text is answered from the cuts above, which always ends.
class NameBoxReader final : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit NameBoxReader(NameBox *box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value && !box()->text().isEmpty())
            return box()->text();
        return QAccessibleWidget::text(type);
    }
    void setText(QAccessible::Text type, const QString &text) override
    {
        if (type == QAccessible::Value)
            box()->setText(text);
        else
            QAccessibleWidget::setText(type, text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (box()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = box()->selectionEnd();
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int index) override
    {
        if (index == 0)
            box()->deselect();
    }
    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index == 0)
            box()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return {};
        return box()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect inBox = box()->characterBox(offset);
        return inBox.isEmpty() ? QRect() : inBox.translated(box()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset; // a plain text has none
        return {};
    }

    // The piece that holds offset. At the end of the text, which no
    // character follows, that is nothing, and else the last piece (the word
    // just typed).
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        const QString text = box()->text();
        if (!fromReader(offset, text, startOffset, endOffset))
            return {};
        const QList<int> at = cuts(text, type);
        if (offset == text.size() && (type == QAccessible::CharBoundary || text.isEmpty()))
            return piece(text, offset, offset, startOffset, endOffset);
        const auto next = std::upper_bound(at.begin(), at.end() - 1, offset);
        return piece(text, *(next - 1), *next, startOffset, endOffset);
    }
    // The piece that ends where the piece holding offset begins, or at
    // offset when a piece begins there.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        const QString text = box()->text();
        if (!fromReader(offset, text, startOffset, endOffset))
            return {};
        if (isLineType(type))
            return piece(text, 0, 0, startOffset, endOffset);
        const QList<int> at = cuts(text, type);
        const auto end = std::upper_bound(at.begin(), at.end(), offset) - 1;
        if (end == at.begin())
            return piece(text, 0, 0, startOffset, endOffset);
        return piece(text, *(end - 1), *end, startOffset, endOffset);
    }
    // The piece that begins after offset.
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        const QString text = box()->text();
        if (!fromReader(offset, text, startOffset, endOffset))
            return {};
        const int length = int(text.size());
        const QList<int> at = cuts(text, type);
        const auto start = std::upper_bound(at.begin(), at.end(), offset);
        if (isLineType(type) || start == at.end() || *start == length)
            return piece(text, length, length, startOffset, endOffset);
        return piece(text, *start, *(start + 1), startOffset, endOffset);
    }

    void deleteText(int startOffset, int endOffset) override
    {
        box()->setText(box()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString &text) override
    {
        box()->setText(box()->text().insert(offset, text));
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        box()->setText(box()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    NameBox *box() const { return static_cast<NameBox *>(widget()); }

    // A reader's offset as a place in text: -1 is the end, -2 the caret.
    // False, with both ends -1, for a place outside the text.
    bool fromReader(int &offset, const QString &text, int *startOffset, int *endOffset) const
    {
        if (offset == -1)
            offset = int(text.size());
        else if (offset == -2)
            offset = box()->cursorPosition();
        *startOffset = *endOffset = -1;
        return offset >= 0 && offset <= text.size();
    }
    static QString piece(const QString &text, int start, int end, int *startOffset, int *endOffset)
    {
        *startOffset = start;
        *endOffset = end;
        return text.mid(start, end - start);
    }
};

QAccessibleInterface *nameBoxReader(const QString &className, QObject *object)
{
    if (className == QLatin1String(NameBox::staticMetaObject.className()))
        return new NameBoxReader(static_cast<NameBox *>(object));
    return nullptr;
}

} // namespace

NameBox::NameBox(QWidget *parent) : QLineEdit(parent)
{
    static const bool readerInstalled = (QAccessible::installFactory(nameBoxReader), true);
    Q_UNUSED(readerInstalled);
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

QRect NameBox::characterBox(int offset) const
{
    const QString shown = text();
    if (offset < 0 || offset >= shown.size())
        return {};
    // Measured from the caret, where the box has scrolled its text to.
    const QFontMetrics metrics = fontMetrics();
    const QRect caret = cursorRect();
    const int x = caret.center().x() + metrics.horizontalAdvance(shown.left(offset)) -
                  metrics.horizontalAdvance(shown.left(cursorPosition()));
    return {x, caret.top(), metrics.horizontalAdvance(shown.mid(offset, 1)), caret.height()};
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
