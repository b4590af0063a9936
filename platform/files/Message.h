#pragma once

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

} // namespace platform
