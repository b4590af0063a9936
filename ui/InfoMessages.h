#pragma once

#include "platform/widgets/Desktop.h"

#include <QString>

// The information menu's two messages and the finish button. They read and
// change none of the window's state.
namespace ui {

QString versionMessageText();
QString versionMessageTitle();
QString helpMessageText();
QString helpMessageTitle();

void ShowVersionMessage(platform::Desktop &desktop);
void ShowHelpMessage(platform::Desktop &desktop);
void FinishProgram(platform::Desktop &desktop);

} // namespace ui
