// BoardConfigTemplate.cpp: template 131, the board configuration dialog,
// control by control in template order (which is also the tab order).
#include "board/BoardConfigTemplate.h"

#include "board/BoardConfigIds.h"

namespace {

using dlg::ControlKind;
using namespace dlg::Style;
using namespace ids;

constexpr std::uint32_t kMapEdit = TabStop | AutoHScroll | Border;

constexpr dlg::ControlSpec kControls[] = {
    {1131, ControlKind::GroupBox, "PCI Device Selected", 23, 7, 185, 38, 0},
    {kSelectedDevice, ControlKind::PushButton, "AUCUN", 33, 23, 165, 14, TabStop},
    {1121, ControlKind::GroupBox, "Memory Map", 23, 45, 186, 163, 0},
    {1126, ControlKind::TextLeft, "FIFO ecriture :", 59, 59, 46, 8, 0},
    {kFifoWriteEdit, ControlKind::Edit, "", 121, 56, 67, 14, kMapEdit, "FIFO ecriture :"},
    {1135, ControlKind::TextLeft, "Size of Memory Region 0:", 31, 80, 82, 8, Hidden},
    {kRegion0SizeEdit, ControlKind::Edit, "", 121, 76, 67, 14, Hidden | kMapEdit, "Size of Memory Region 0:"},
    {1127, ControlKind::TextLeft, "FIFO lecture :", 59, 101, 44, 8, 0},
    {kFifoReadEdit, ControlKind::Edit, "", 121, 98, 67, 14, WantReturn | kMapEdit, "FIFO lecture :"},
    {1136, ControlKind::TextLeft, "Size of Memory Region 1:", 31, 122, 84, 8, Hidden},
    {kRegion1SizeEdit, ControlKind::Edit, "", 121, 120, 67, 14, Hidden | kMapEdit, "Size of Memory Region 1:"},
    {1128, ControlKind::TextLeft, "Flash Base Address:", 45, 145, 65, 8, Hidden},
    {kFlashBaseEdit, ControlKind::Edit, "", 121, 142, 67, 14, Hidden | kMapEdit, "Flash Base Address:"},
    {1137, ControlKind::TextLeft, "Flash Code Offset:", 54, 168, 59, 8, Hidden},
    {kFlashCodeOffsetEdit, ControlKind::Edit, "", 121, 164, 67, 14, Hidden | kMapEdit, "Flash Code Offset:"},
    {1130, ControlKind::TextLeft, "Plx Register Base Address:", 28, 188, 86, 8, Hidden},
    {kPlxRegBaseEdit, ControlKind::Edit, "", 121, 186, 67, 14, Hidden | kMapEdit, "Plx Register Base Address:"},
    {kConfigOk, ControlKind::DefPushButton, "OK", 89, 214, 50, 14, TabStop},
};

} // namespace

// A modal frame with caption and close box only: no minimize box, no
// extended styles. "MS Sans Serif" is mapped to an installed face by the
// dialog layer's font lookup.
const dlg::DialogTemplate kBoardConfigDialogTemplate{
    kBoardConfigTemplate, "Board Config Dialog", 0, 0, 228, 239, "MS Sans Serif", 8, 0, kControls};
