/*
 * Lays out Form1's window as a table with one row per control, which Form1's buildControls walks
 * in order to create, place, colour and font each widget and to chain focusable ones into the tab
 * order. Left, top, width and height are in twips, turned into pixels by twipsToPixels. A row's
 * parent is given by name and looked up among the rows already built, so a frame must come before
 * its option buttons. Form1 later finds Command1, Command2, Frame1, Frame2, Label1, Label2, Label5
 * and the option buttons (as "Option" plus their number) by name, so those names must stay as they
 * are. A label without a caption becomes a display whose last field is its accessible description;
 * for every other row, the last field, or the caption when that field is null, becomes its
 * accessible name with ampersands and outer blanks dropped.
 */
#include "ui/FormLayout.h"

namespace ui {

namespace {

// Background and text colours for the rows; colourFor turns each into a QColor as it stands. The
// table's SystemWindow and NotSet instead take their colour from the classic palette, never the
// desktop's, so these shades keep their look under a dark theme.
constexpr Colour Orange = rgb(0xFFE0C0);
constexpr Colour Cyan = rgb(0xC0FFFF);
constexpr Colour Green = rgb(0xC0FFC0);
constexpr Colour Pink = rgb(0xFFC0C0);
// Label7's face. Its row runs from 5280 to 5655 twips down, while Text1 starts at 5640; Form1
// lowers every label, so Text1 is drawn over that 15-twip overlap.
constexpr Colour Yellow = rgb(0xFFFFE0);
constexpr Colour Grey = rgb(0xC0C0C0);
constexpr Colour Red = rgb(0xFF0000);
constexpr Colour Blue = rgb(0x0000FF);
constexpr Colour Purple = rgb(0x800080);
constexpr Colour Magenta = rgb(0xC000C0);
constexpr Colour Black = rgb(0x000000);

// Each font is a face, a height and a bold flag. The height goes to setPixelSize, so it counts
// pixels, not points: Gothic9 asks for 12 pixels. System resolves to the desktop's proportional
// interface face, with IPAPGothic and then Noto Sans CJK JP behind it.
constexpr Font SystemBold{Font::System, 18, true};
// Gothic rows ask for the design's own Gothic face only where it is installed, and otherwise for
// IPAPGothic first. That check is made once, so a face installed while the program runs is not
// picked up.
constexpr Font Gothic9{Font::Gothic, 12, false};
constexpr Font Gothic12Bold{Font::Gothic, 16, true};
constexpr Font Gothic13{Font::Gothic, 18, false};
// Label6 and Label8 use this font with AutoSize. Form1 places them by their table geometry and
// then calls adjustSize, so their caption and this font decide their size, while the table decides
// only their corner.
constexpr Font Gothic14Bold{Font::Gothic, 19, true};
constexpr Font Gothic15Bold{Font::Gothic, 20, true};
constexpr Font Gothic17{Font::Gothic, 23, false};
constexpr Font Gothic17Bold{Font::Gothic, 23, true};
// Used by the two PASS buttons, whose rows carry SelectedAtStart. They start checked through
// setChecked, which raises no clicked signal, so no option handler runs and no preview is built
// while the window is being made.
constexpr Font Gothic18{Font::Gothic, 24, false};

using K = Kind;

} // namespace

// clang-format off
const std::array<ControlRow, ControlCount> Form1Controls = {{
//  tab name        kind              parent    left  top   width height caption                         back          text     font          settings                accessible name or description
    {0,  "Drive1",  K::DriveList,     nullptr,  270,  1080, 2895, 390,  nullptr,                        Orange,       Blue,    SystemBold,   None,                   u"ドライブ"},
    {1,  "Dir1",    K::FolderList,    nullptr,  240,  1560, 2895, 3630, nullptr,                        Orange,       Blue,    SystemBold,   None,                   u"フォルダー"},
    {2,  "File1",   K::FileList,      nullptr,  3240, 1560, 2895, 3570, nullptr,                        Cyan,         Black,   SystemBold,   None,                   u"変換されるFile"},
    {3,  "Command1",K::CommandButton, nullptr,  8280, 5400, 1590, 780,  u"変　　換",                    SystemWindow, NotSet,  SystemBold,   None,                   nullptr},
    {4,  "Command2",K::CommandButton, nullptr,  270,  5400, 1590, 780,  u"お　わ　り",                  Grey,         NotSet,  SystemBold,   None,                   nullptr},
    {5,  "Label1",  K::Label,         nullptr,  4920, 120,  1215, 420,  nullptr,                        Cyan,         Red,     Gothic17Bold, Border | AlignRight,    u"件数（表示しているファイルの数）"},
    {6,  "Label2",  K::Label,         nullptr,  270,  600,  9465, 375,  nullptr,                        Orange,       Blue,    SystemBold,   Border,                 u"ディレクトリー アドレス（変換するフォルダー）"},
    {7,  "Label3",  K::Label,         nullptr,  315,  120,  3180, 285,  u"ディレクトリー アドレス",     Orange,       Purple,  Gothic15Bold, None,                   nullptr},
    {8,  "Label4",  K::Label,         nullptr,  3960, 120,  870,  285,  u"件 数",                       Orange,       Purple,  Gothic15Bold, None,                   nullptr},
    {9,  "Frame1",  K::Frame,         nullptr,  6255, 1920, 1815, 3255, u"File Name  1",                Green,        Red,     Gothic9,      None,                   nullptr},
    {10, "Frame2",  K::Frame,         nullptr,  8055, 1920, 1815, 3255, u"File Name  2",                Cyan,         Red,     Gothic9,      None,                   nullptr},
    {11, "Option1", K::OptionButton,  "Frame1", 180,  945,  735,  420,  u" A",                          Green,        Red,     Gothic17,     None,                   nullptr},
    {12, "Option2", K::OptionButton,  "Frame1", 180,  1350, 735,  420,  u" B",                          Green,        Red,     Gothic17,     None,                   nullptr},
    {13, "Option3", K::OptionButton,  "Frame1", 180,  1755, 735,  420,  u" C",                          Green,        Red,     Gothic17,     None,                   nullptr},
    {14, "Option4", K::OptionButton,  "Frame1", 180,  2160, 735,  420,  u" D",                          Green,        Red,     Gothic17,     None,                   nullptr},
    {15, "Option5", K::OptionButton,  "Frame1", 180,  2565, 735,  420,  u" E",                          Green,        Red,     Gothic17,     None,                   nullptr},
    {16, "Option6", K::OptionButton,  "Frame1", 990,  945,  735,  420,  u" F",                          Green,        Red,     Gothic17,     None,                   nullptr},
    {17, "Option7", K::OptionButton,  "Frame1", 990,  1350, 735,  420,  u" G",                          Green,        Red,     Gothic17,     None,                   nullptr},
    {18, "Option8", K::OptionButton,  "Frame1", 990,  1755, 735,  420,  u" H",                          Green,        Red,     Gothic17,     None,                   nullptr},
    {19, "Option9", K::OptionButton,  "Frame1", 990,  2160, 735,  420,  u"  I",                         Green,        Red,     Gothic17,     None,                   nullptr},
    {20, "Option10",K::OptionButton,  "Frame1", 990,  2565, 735,  420,  u" J ",                         Green,        Red,     Gothic17,     None,                   nullptr},
    {21, "Option11",K::OptionButton,  "Frame1", 180,  360,  1545, 510,  u" PASS",                       Green,        NotSet,  Gothic18,     SelectedAtStart,        nullptr},
    {22, "Option12",K::OptionButton,  "Frame2", 180,  945,  735,  420,  u" 0",                          Cyan,         Red,     Gothic17,     None,                   nullptr},
    {23, "Option13",K::OptionButton,  "Frame2", 180,  1350, 735,  420,  u" 1",                          Cyan,         Red,     Gothic17,     None,                   nullptr},
    {24, "Option14",K::OptionButton,  "Frame2", 180,  1755, 735,  420,  u" 2",                          Cyan,         Red,     Gothic17,     None,                   nullptr},
    {25, "Option15",K::OptionButton,  "Frame2", 180,  2160, 735,  420,  u" 3",                          Cyan,         Red,     Gothic17,     None,                   nullptr},
    {26, "Option16",K::OptionButton,  "Frame2", 180,  2565, 735,  420,  u" 4",                          Cyan,         Red,     Gothic17,     None,                   nullptr},
    {27, "Option17",K::OptionButton,  "Frame2", 990,  945,  735,  420,  u" 5",                          Cyan,         Red,     Gothic17,     None,                   nullptr},
    {28, "Option18",K::OptionButton,  "Frame2", 990,  1350, 735,  420,  u" 6",                          Cyan,         Red,     Gothic17,     None,                   nullptr},
    {29, "Option19",K::OptionButton,  "Frame2", 990,  1755, 735,  420,  u" 7",                          Cyan,         Red,     Gothic17,     None,                   nullptr},
    {30, "Option20",K::OptionButton,  "Frame2", 990,  2160, 735,  420,  u" 8",                          Cyan,         Red,     Gothic17,     None,                   nullptr},
    {31, "Option21",K::OptionButton,  "Frame2", 990,  2565, 735,  420,  u" 9",                          Cyan,         Red,     Gothic17,     None,                   nullptr},
    {32, "Option22",K::OptionButton,  "Frame2", 180,  405,  1410, 465,  u" PASS",                       Cyan,         NotSet,  Gothic18,     SelectedAtStart,        nullptr},
    {33, "Label5",  K::Label,         nullptr,  6255, 1440, 3600, 375,  nullptr,                        Pink,         Blue,    Gothic12Bold, Border,                 u"出来あがりファイルネーム（新しい名前の形）"},
    {34, "Label6",  K::Label,         nullptr,  6405, 1080, 3315, 285,  u"出来あがりファイルネーム",    Pink,         Purple,  Gothic14Bold, AlignCentre | AutoSize, nullptr},
    {35, "Text1",   K::TextBox,       nullptr,  2880, 5640, 4575, 480,  nullptr,                        Pink,         Blue,    Gothic12Bold, None,                   u"追加するFileName"},
    {36, "Label7",  K::Label,         nullptr,  2880, 5280, 4815, 375,  u"追加するFileName　最後に(Enter)を押す", Yellow, Red, Gothic13,    None,                   nullptr},
    {37, "Label8",  K::Label,         nullptr,  3240, 1080, 2895, 285,  u"変換されるFile",              Cyan,         Magenta, Gothic14Bold, AlignCentre | AutoSize, nullptr},
}};
// clang-format on

} // namespace ui
