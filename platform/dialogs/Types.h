// Types.h: the platform's plain types as the console's code uses them.
#pragma once

#include <cstdint>
#include <string>

namespace dlg {

using BOOL = std::int32_t;   // 32-bit truth value; nonzero is true
using DWORD = std::uint32_t; // unsigned 32-bit
using UINT = std::uint32_t;  // unsigned 32-bit
// Text of a control or member: UTF-8, lines separated by CR LF, as the
// platform's edit controls give and take them.
using CString = std::string;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Command IDs of the two standard buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Control notifications routed through a dialog's event map.
enum class Notification {
    BN_CLICKED,  // a button or check box was clicked
    EN_CHANGE,   // an edit's text changed (typing, pasting, a text write)
    CBN_CLOSEUP, // the drop-down list of a combo box closed
};

// Rich edit event mask bit that turns on its EN_CHANGE notification.
constexpr DWORD ENM_CHANGE = 0x00000001;

} // namespace dlg
