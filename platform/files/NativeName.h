#pragma once

#include <QByteArray>
#include <QString>

// File names and paths are kept as the file system's own bytes from the
// moment they are read until they are handed back to a system call, so that a
// name that is not valid UTF-8 is never altered. These helpers turn them into
// text for the screen and compose them.
namespace platform {

// Shows bytes as text: valid UTF-8 as it is, each invalid sequence as U+FFFD.
QString displayName(const QByteArray &bytes);

// Whether c is a control character (C0, DEL or C1): it has no picture of
// its own, and in a name it breaks the line or hides.
bool isControl(char32_t c);

// Whether c is shown by its name rather than as itself: a control character;
// a line or paragraph separator (U+2028, U+2029), which breaks a line as a
// line break does; or a bidirectional embedding, override or isolate
// (U+202A-U+202E, U+2066-U+2069), which has no picture and silently turns
// the text around it, so that a name would read otherwise than it runs.
// Only control characters are refused in a new name: the others are text
// some names hold, and are used as typed.
bool isShownByName(char32_t c);

// The name a user knows a control character by (「改行」「タブ」「ESC」...),
// else its code ("U+0085").
QString controlName(char32_t c);

// text with each character that isShownByName shown by its name between 【】,
// so that a name holding one shows on one line, in its own order, and shows
// that it holds one.
QString visibleText(const QString &text);

// The bytes that stand for a typed text in a file name (always UTF-8 here).
QByteArray nativeName(const QString &text);

// An absolute path with no trailing "/" (except the root itself) and no empty
// components; "." and ".." are kept, since a link may stand anywhere.
QByteArray normalizedPath(const QByteArray &path);

// The parent of a normalized absolute path; the root is its own parent.
QByteArray parentPath(const QByteArray &path);

// The last component of a normalized absolute path ("/" for the root).
QByteArray baseName(const QByteArray &path);

} // namespace platform
