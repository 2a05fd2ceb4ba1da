// ControlIds.h: the control IDs of the main dialog, template 102 (those of
// the board configuration dialog are in board/BoardConfigIds.h).
#pragma once

namespace ids {

// Main dialog, template 102.
constexpr int kMainTemplate = 102;
constexpr int kExit = 1;                 // "Exit" (IDOK)
constexpr int kResetEveryLoop = 1017;    // check box "reset before every loop"
constexpr int kDetailsGroup = 1043;
constexpr int kFifoWrite = 1048;         // "Dalvo FIFO write"
constexpr int kLogToFile = 1072;         // "Log to File", hidden and disabled
constexpr int kLoopCount = 1074;         // edit under "Loop Counter"
constexpr int kLoopSpin = 1075;          // up-down of the loop counter
constexpr int kResetBoard = 1093;        // board reset button and status line
constexpr int kBoardCombo = 1096;        // "PCI boards index"
constexpr int kStop = 1105;
constexpr int kCurrentLoop = 1106;       // shows the loop number
constexpr int kBoardConfig = 1107;       // "Board Config", hidden and disabled
constexpr int kFrameEdit = 1160;         // rich edit under "Dalvo frame"
constexpr int kWordsPerBuffer = 1161;
constexpr int kCopyFrame = 1163;
constexpr int kPasteFrame = 1164;
constexpr int kMsPerLoop = 1165;
constexpr int kI2cText = 1167;           // edit under "I2C frame"
constexpr int kI2cToFrame = 1168;        // "--->" beside the I2C frame
constexpr int kReadText = 1173;          // read-back box
constexpr int kFifoRead = 1174;
constexpr int kStatusRead = 1175;
constexpr int kCtrlText = 1176;          // control register value
constexpr int kCtrlWrite = 1177;
constexpr int kI2cReadCount = 1180;
constexpr int kReadI2cBuffer = 1181;
constexpr int kWriteI2cBuffer = 1184;    // "Wr/ I2c Buf "
constexpr int kJtagText = 1186;          // edit under "JTAG frame"
constexpr int kTdiToFrame = 1187;
constexpr int kTmsToFrame = 1188;
constexpr int kWriteTdiBuffer = 1189;
constexpr int kWriteTmsBuffer = 1190;
constexpr int kOpenFrameFile = 1191;
constexpr int kSaveFrameFile = 1192;

} // namespace ids
