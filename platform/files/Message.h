#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The icon of a message box; every box has a single OK button. The values
// are the classic flags that the messages were designed with.
enum class MessageIcon : int {
    None = 0,
    Stop = 16,
    Question = 32,
    Exclamation = 48,
};

// A message box as the program shows it: its text, icon and title.
struct Message {
    QString text;
    MessageIcon icon = MessageIcon::None;
    QString title;
};

// The most characters of a name or path that a message shows (a control
// character counting as its name shown): a longer one is shortened in the
// middle, its start and its end kept.
constexpr int QuotedLength = 64;

// A file name or path (or any text from outside, such as a drive's source)
// as every message quotes it: its control characters shown by name
// (visibleText), and a text longer than QuotedLength cut in the middle with
// "…". So a message stays a few lines on any screen whatever the names in it
// (a message box is as tall as its text, and a name may run to thousands of
// characters).
QString quoted(const QString &text);
QString quoted(const QByteArray &name); // a name's bytes, shown as displayName shows them

} // namespace platform
