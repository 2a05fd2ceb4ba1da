// BoardConfigIds.h: the control IDs of the board configuration dialog,
// template 131.
#pragma once

namespace ids {

constexpr int kBoardConfigTemplate = 131;
constexpr int kConfigOk = 1;
constexpr int kSelectedDevice = 1119;    // identity line ("AUCUN" in the template)
constexpr int kFifoWriteEdit = 1122;     // "FIFO ecriture :"
constexpr int kFlashBaseEdit = 1124;
constexpr int kFifoReadEdit = 1125;      // "FIFO lecture :"
constexpr int kPlxRegBaseEdit = 1129;
constexpr int kRegion0SizeEdit = 1132;
constexpr int kRegion1SizeEdit = 1133;
constexpr int kFlashCodeOffsetEdit = 1134;

} // namespace ids
