#pragma once

#include <QString>

class QFont;

namespace platform {

// The face that stands for the design's "System" font: the desktop's
// interface face, by the name of the face it resolves to (an alias such as
// "Sans Serif" matches nothing in a list of faces). "System" is a
// proportional face, so where the desktop's face is a typewriter face
// (IPAGothic is what fontconfig gives for "Sans Serif" in a Japanese locale
// when the IPA fonts are the only Japanese ones), IPAPGothic stands in.
QString proportionalInterfaceFace(const QFont &desktopFont);

// Gives the application (its menus, the name box's menu, the message boxes)
// the desktop's font with IPAPGothic in place of a typewriter face, at the
// same size, as the "System" controls have it.
void useProportionalApplicationFace();

// Whether the face sets every Latin letter in one width.
bool isTypewriterFace(const QString &face);

} // namespace platform
