/*
 * Builds the folder list's two folder icons from the string tables below rather than from the icon
 * theme. Each accessor makes its QIcon once, on its first call, and returns a reference to that
 * same function-local static afterwards, so a caller may keep the reference for the rest of the
 * run.
 */
#include "platform/widgets/FolderIcons.h"

#include <QPixmap>

namespace platform {

namespace {

// clang-format off
const char *const ClosedFolder[] = {
    "16 16 5 1",
    "  c None",
    ". c #6B5200",
    "+ c #FFD75A",
    "@ c #F0B400",
    "# c #FFEFB0",
    "                ",
    "                ",
    "  .....         ",
    " .#####.        ",
    " .+++++.......  ",
    " .###########.  ",
    " .#+++++++++@.  ",
    " .#+++++++++@.  ",
    " .#+++++++++@.  ",
    " .#+++++++++@.  ",
    " .#+++++++++@.  ",
    " .#+++++++++@.  ",
    " .@@@@@@@@@@@.  ",
    " .............  ",
    "                ",
    "                ",
};

const char *const OpenFolder[] = {
    "16 16 5 1",
    "  c None",
    ". c #6B5200",
    "+ c #FFD75A",
    "@ c #F0B400",
    "# c #FFEFB0",
    "                ",
    "                ",
    "  .....         ",
    " .#####.        ",
    " .@@@@@.......  ",
    " .@@@@@@@@@@@.  ",
    " .@@..........  ",
    " .@.##########. ",
    " .@.#++++++++@. ",
    " ..#++++++++@.  ",
    " ..#++++++++@.  ",
    " .#++++++++@.   ",
    " .#@@@@@@@@@.   ",
    " ............   ",
    "                ",
    "                ",
};
// clang-format on

} // namespace

const QIcon &openFolderIcon()
{
    // The first call must come after the application object exists, since a QPixmap needs it;
    // later calls reuse this icon.
    static const QIcon icon{QPixmap(OpenFolder)};
    return icon;
}

const QIcon &closedFolderIcon()
{
    static const QIcon icon{QPixmap(ClosedFolder)};
    return icon;
}

} // namespace platform
