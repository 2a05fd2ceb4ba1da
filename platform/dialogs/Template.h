// Template.h: dialog templates as data: the frame, the font and one row per
// control, in template order (which is also the tab order). Positions and
// sizes are in dialog units of the dialog's font.
#pragma once

#include <cstdint>
#include <span>

namespace dlg {

enum class ControlKind {
    DefPushButton, // push button that Enter presses
    PushButton,
    AutoCheckBox,
    GroupBox,
    TextCentred,  // static text, centred, wrapped by width
    TextLeft,     // static text, left-aligned, wrapped by width
    Edit,         // single-line edit, or multi-line with Style::MultiLine
    RichEdit,     // first-generation rich edit: plain text here, EN_CHANGE only with ENM_CHANGE
    UpDown,       // up-down control stepping its buddy's decimal text
    DropDownList, // combo box whose text is always one of its entries
};

// Control styles (one bit each).
namespace Style {
enum : std::uint32_t {
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    TabStop = 1u << 2,
    DigitsOnly = 1u << 3,   // edit: only digits can be typed (paste is not filtered)
    UpperCase = 1u << 4,    // edit: letters become capitals however they arrive
    WantReturn = 1u << 5,   // multi-line edit: Enter inserts a line break
    ReadOnly = 1u << 6,
    MultiLine = 1u << 7,    // edit: several lines
    AutoVScroll = 1u << 8,
    AutoHScroll = 1u << 9,
    Border = 1u << 10,
    VScroll = 1u << 11,     // vertical scroll bar
    HScroll = 1u << 12,     // horizontal scroll bar
    Sorted = 1u << 13,      // combo box keeps its entries sorted
    MultiLineText = 1u << 14, // button caption wraps by width
    SetBuddyInt = 1u << 15, // up-down writes its position into the buddy
    AlignLeft = 1u << 16,   // up-down sits at the buddy's left edge
    AutoBuddy = 1u << 17,   // up-down takes the previous control as buddy
    ArrowKeys = 1u << 18,   // up-down answers Up/Down in the buddy
    FrameEdges = 1u << 19,  // WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE
    SunkenEdges = 1u << 20, // WS_EX_CLIENTEDGE | WS_EX_STATICEDGE
    ThinEdge = 1u << 21,    // WS_EX_STATICEDGE
};
}

// Frame styles of a dialog.
namespace FrameStyle {
enum : std::uint32_t {
    MinimizeBox = 1u << 0,
    AppWindow = 1u << 1,  // its own taskbar entry
    ClientEdge = 1u << 2, // sunken client edge
};
}

struct ControlSpec {
    int id;               // control ID; -1 for a static text without ID
    ControlKind kind;
    const char *text;     // caption or initial text; "" for none
    int x, y, w, h;       // dialog units
    std::uint32_t styles; // Style bits
    // Accessible name for a control without a caption of its own (taken
    // from its label); nullptr when the caption names it.
    const char *accessibleName = nullptr;
};

struct DialogTemplate {
    int id;
    const char *caption;
    int x, y, w, h;         // dialog units
    const char *fontFamily; // as the template names it; DialogUnits.cpp maps it to an installed face
    int pointSize;
    std::uint32_t frame;    // FrameStyle bits
    std::span<const ControlSpec> controls;
};

} // namespace dlg
