#pragma once

#include <QIcon>

namespace platform {

// The folder list's two pictures, drawn here rather than looked up in the
// icon theme: the theme lookup was a fifth of the program's start-up.
const QIcon &openFolderIcon();
const QIcon &closedFolderIcon();

} // namespace platform
