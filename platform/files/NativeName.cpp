/*
 * Turns a name's file-system bytes into text for the screen and typed text back into bytes, and
 * composes byte paths. Characters that would break a line or turn text around are shown by name
 * between 【】, as isShownByName and controlName decide. normalizedPath gives the form that
 * parentPath and baseName expect.
 */
#include "platform/files/NativeName.h"

#include <algorithm>

namespace platform {

QString displayName(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool isShownByName(char32_t c)
{
    return isControl(c) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

QString controlName(char32_t c)
{
    switch (c) {
    case 0x00:
        return QStringLiteral(u"NUL");
    case 0x09:
        return QStringLiteral(u"タブ");
    case 0x0a:
        return QStringLiteral(u"改行");
    case 0x0d:
        return QStringLiteral(u"改行(CR)");
    case 0x1b:
        return QStringLiteral(u"ESC");
    case 0x7f:
        return QStringLiteral(u"DEL");
    default:
        // Any other code is padded to four hex digits in capitals: 0x85 gives "U+0085".
        return QStringLiteral(u"U+%1").arg(uint(c), 4, 16, QChar(u'0')).toUpper();
    }
}

QString visibleText(const QString &text)
{
    // The characters shown by name are all single UTF-16 units.
    if (std::none_of(text.cbegin(), text.cend(),
                     [](QChar c) { return isShownByName(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (isShownByName(c.unicode()))
            out += QChar(u'【') + controlName(c.unicode()) + QChar(u'】');
        else
            out += c;
    }
    return out;
}

QByteArray nativeName(const QString &text)
{
    return text.toUtf8();
}

QByteArray normalizedPath(const QByteArray &path)
{
    QByteArray out;
    out.reserve(path.size() + 1);
    for (const char c : path) {
        // This collapses runs of slashes: "a//b/" becomes "a/b/", then "/a/b/" once prefixed, then
        // "/a/b" once chopped.
        if (c == '/' && out.endsWith('/'))
            continue;
        out.append(c);
    }
    if (!out.startsWith('/'))
        out.prepend('/');
    // The chop stops at size 1, so the root keeps its slash: "///" becomes "/".
    while (out.size() > 1 && out.endsWith('/'))
        out.chop(1);
    return out;
}

QByteArray parentPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A slash at index 0 ("/a") or no slash at all gives the root; "/a/b" gives "/a".
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray baseName(const QByteArray &path)
{
    if (path == "/")
        return path;
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace platform
