#include "platform/files/NativeName.h"

namespace platform {

QString displayName(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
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
        if (c == '/' && out.endsWith('/'))
            continue;
        out.append(c);
    }
    if (!out.startsWith('/'))
        out.prepend('/');
    while (out.size() > 1 && out.endsWith('/'))
        out.chop(1);
    return out;
}

QByteArray parentPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray baseName(const QByteArray &path)
{
    if (path == "/")
        return path;
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace platform
