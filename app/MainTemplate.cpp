// MainTemplate.cpp: template 102, the main dialog, control by control in
// template order (which is also the tab order).
#include "app/MainTemplate.h"

#include "dialog/ControlIds.h"

namespace {

using dlg::ControlKind;
using namespace dlg::Style;
using namespace ids;

// Styles shared by several controls.
constexpr std::uint32_t kNumberEdit = TabStop | DigitsOnly | AutoHScroll | Border;
// The I2C, JTAG and read-back boxes share this set, and the read-back box adds ReadOnly.
// WantReturn, as in the Windows edit style it mirrors, keeps Enter inside the text; otherwise it
// would press the dialog's default button, which is Exit. The rich edit for the Dalvo frame lists
// the same styles itself, without UpperCase.
constexpr std::uint32_t kTextBox = TabStop | MultiLine | UpperCase | WantReturn | AutoVScroll | AutoHScroll | Border | VScroll | HScroll;

// A row gives id, kind, caption, left, top, width, height and styles. Controls with an empty
// caption carry one more text, which mostly repeats the label beside them. Keep kLoopSpin directly
// after kLoopCount: AutoBuddy ties an up-down to the control before it, so a row put between them
// would change which field the arrows step. The caption of kResetBoard is just its starting text,
// because the dialog writes its status there. Stop starts disabled, and "Log to File" and "Board
// Config" start hidden as well as disabled.
constexpr dlg::ControlSpec kControls[] = {
    {kExit, ControlKind::DefPushButton, "Exit", 292, 278, 50, 20, TabStop | FrameEdges},
    {kResetEveryLoop, ControlKind::AutoCheckBox, "", 418, 149, 10, 10, TabStop, "reset before every loop"},
    {kDetailsGroup, ControlKind::GroupBox, "Details", 17, 256, 219, 42, 0},
    {kFifoWrite, ControlKind::PushButton, "Dalvo FIFO write", 353, 232, 85, 19, TabStop | FrameEdges},
    {1142, ControlKind::TextCentred, "reset before every loop", 359, 145, 60, 18, 0},
    {kLogToFile, ControlKind::AutoCheckBox, "Log to File", 370, 215, 58, 10, Hidden | Disabled | TabStop},
    {-1, ControlKind::TextCentred, "Loop Counter", 383, 163, 43, 9, 0},
    {kLoopCount, ControlKind::Edit, "", 382, 173, 40, 14, TabStop | AutoHScroll | Border, "Loop Counter"},
    {kLoopSpin, ControlKind::UpDown, "", 367, 173, 8, 14, SetBuddyInt | AlignLeft | AutoBuddy | ArrowKeys, "Loop Counter"},
    {kResetBoard, ControlKind::PushButton, "Appuyer pour RAZ de la carte", 27, 271, 201, 19, TabStop | SunkenEdges},
    {kBoardCombo, ControlKind::DropDownList, "", 14, 14, 75, 98, TabStop | Sorted | VScroll | SunkenEdges, "PCI boards index"},
    {kStop, ControlKind::PushButton, "Stop", 376, 254, 50, 19, Disabled | TabStop | FrameEdges},
    {kCurrentLoop, ControlKind::PushButton, "", 378, 200, 48, 14, TabStop | ThinEdge, "Current Loop"},
    {-1, ControlKind::TextCentred, "Current Loop", 377, 190, 49, 8, 0},
    {kBoardConfig, ControlKind::PushButton, "Board Config", 96, 3, 59, 19, Hidden | Disabled | TabStop | FrameEdges},
    {kFrameEdit, ControlKind::RichEdit, "", 266, 60, 79, 189,
     TabStop | MultiLine | WantReturn | AutoVScroll | AutoHScroll | Border | VScroll | HScroll, "Dalvo frame"},
    {kWordsPerBuffer, ControlKind::Edit, "", 382, 115, 40, 14, kNumberEdit, "words/buffer"},
    {1162, ControlKind::TextCentred, "words/buffer", 372, 106, 60, 8, 0},
    {kCopyFrame, ControlKind::PushButton, "Copy", 268, 49, 28, 11, TabStop},
    {kPasteFrame, ControlKind::PushButton, "Paste", 299, 49, 28, 11, TabStop},
    {kMsPerLoop, ControlKind::Edit, "", 382, 84, 40, 14, kNumberEdit, "ms/loop"},
    {1166, ControlKind::TextCentred, "ms/loop", 382, 76, 39, 8, 0},
    {kI2cText, ControlKind::Edit, "", 162, 52, 71, 85, kTextBox, "I2C frame"},
    {kI2cToFrame, ControlKind::PushButton, "--->", 238, 98, 23, 10, TabStop},
    {1169, ControlKind::TextCentred, "PCI boards index", 6, 3, 91, 8, 0},
    {1170, ControlKind::TextCentred, "Dalvo frame", 283, 36, 45, 8, 0},
    {1171, ControlKind::TextCentred, "I2C frame", 179, 36, 37, 8, 0},
    {1172, ControlKind::TextCentred, "DALVO FIFO WRITE SETUP", 356, 45, 80, 19, 0},
    {kReadText, ControlKind::Edit, "", 72, 63, 61, 186, kTextBox | ReadOnly, "Read-back"},
    {kFifoRead, ControlKind::PushButton, " Dalvo FIFO     read", 12, 198, 55, 18, TabStop | MultiLineText},
    {kStatusRead, ControlKind::PushButton, "   status        read", 12, 80, 55, 18, TabStop | MultiLineText},
    {kCtrlText, ControlKind::Edit, "", 25, 51, 40, 14, TabStop | UpperCase | AutoHScroll | Border, "Ctrl register write"},
    {kCtrlWrite, ControlKind::PushButton, "", 15, 55, 8, 9, TabStop | MultiLineText, "Ctrl register write"},
    {1179, ControlKind::TextCentred, "Ctrl register write", 16, 34, 53, 14, 0},
    {kI2cReadCount, ControlKind::Edit, "", 25, 174, 40, 14, TabStop | UpperCase | AutoHScroll | Border,
     "Read I2C             byte count"},
    {kReadI2cBuffer, ControlKind::PushButton, "", 15, 177, 8, 9, TabStop, "Read I2C             byte count"},
    {1183, ControlKind::TextCentred, "Read I2C             byte count", 6, 155, 64, 17, 0},
    {kWriteI2cBuffer, ControlKind::PushButton, "Wr/ I2c Buf ", 239, 66, 21, 28, TabStop | MultiLineText},
    {1185, ControlKind::TextCentred, "JTAG frame", 176, 151, 41, 8, 0},
    {kJtagText, ControlKind::Edit, "", 162, 165, 71, 85, kTextBox, "JTAG frame"},
    {kTdiToFrame, ControlKind::PushButton, "--->", 238, 189, 23, 10, TabStop},
    {kTmsToFrame, ControlKind::PushButton, "--->", 238, 244, 23, 10, TabStop},
    {kWriteTdiBuffer, ControlKind::PushButton, "Wr/ TDI Buf", 239, 155, 21, 28, TabStop | MultiLineText},
    {kWriteTmsBuffer, ControlKind::PushButton, "Wr/ TMS Buf", 239, 210, 21, 28, TabStop | MultiLineText},
    {kOpenFrameFile, ControlKind::PushButton, "Open dalvo file", 267, 3, 30, 30, TabStop | MultiLineText},
    {kSaveFrameFile, ControlKind::PushButton, "Save dalvo file", 314, 3, 30, 30, TabStop | MultiLineText},
};

// Stops the build when a row is lost or added without this count being changed with it. It checks
// the number alone, so swapped rows or a repeated id still compile, although row order sets the
// tab order.
static_assert(std::size(kControls) == 46);

} // namespace

// The extern declaration in the header gives this const object external linkage; without that
// include it would be private to this source and the dialog could not link to it. The size leaves
// a margin around the controls: the furthest right edge is the FIFO write button's, 353 + 85 = 438
// of 447, and the lowest edges are at 298 of 319. A control moved or enlarged past those limits
// would fall outside the dialog.
const dlg::DialogTemplate kMainDialogTemplate{
    kMainTemplate, "Dalvo", 0, 0, 447, 319, "Courier New", 10,
    dlg::FrameStyle::MinimizeBox | dlg::FrameStyle::AppWindow | dlg::FrameStyle::ClientEdge, kControls};
