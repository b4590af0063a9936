#pragma once

#include <QRgb>

#include <array>
#include <cstdint>

// The window's fixed description: one row per control, in keyboard order, with
// places and sizes in twips (15 to the pixel at 96 dpi) as the design gives
// them. Form1 is built from this table in one loop.
namespace ui {

enum class Kind {
    DriveList,
    FolderList,
    FileList,
    CommandButton,
    Label,
    Frame,
    OptionButton,
    TextBox
};

// A colour of the design: an RGB value, one of the system's own colours, or
// none set (the control keeps its kind's default).
struct Colour {
    enum Role : std::uint8_t { NotSet, Rgb, SystemWindow } role;
    QRgb rgb;
};
constexpr Colour rgb(QRgb value)
{
    return {Colour::Rgb, value};
}
constexpr Colour SystemWindow{Colour::SystemWindow, 0};
constexpr Colour NotSet{Colour::NotSet, 0};

// A font of the design, by face and pixel height at 96 dpi.
struct Font {
    enum Face : std::uint8_t { Gothic, System } face; // "ＭＳ Ｐゴシック" or "System"
    int pixelHeight;
    bool bold;
};

// Further settings, or-ed together.
enum Setting : unsigned {
    None = 0,
    Border = 1 << 0, // fixed single border
    AlignRight = 1 << 1,
    AlignCentre = 1 << 2,
    AutoSize = 1 << 3, // the label's size follows its caption
    SelectedAtStart = 1 << 4,
};

struct ControlRow {
    int tabIndex;
    const char *name;
    Kind kind;
    const char *parent;           // nullptr: the client area
    int left, top, width, height; // twips
    const char16_t *caption;      // nullptr: none
    Colour background;
    Colour text;
    Font font;
    unsigned settings;
    // For a control without a caption: its name for a screen reader (what
    // the label over it says); for a display label, which must keep its
    // shown text as its name, the description of what it shows.
    const char16_t *accessibleText;
};

constexpr int ControlCount = 38;
extern const std::array<ControlRow, ControlCount> Form1Controls;

// The window itself.
constexpr int ClientWidthTwips = 10155;
constexpr int ClientHeightTwips = 6315;
constexpr int ClientLeftTwips = 1020;
constexpr int ClientTopTwips = 1665;
constexpr QRgb FormBackground = 0xFFFFE0;
constexpr Font FormFont{Font::System, 18, false};

constexpr int twipsToPixels(int twips)
{
    return twips / 15;
}

} // namespace ui
