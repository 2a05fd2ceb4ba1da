// FrameBuild.h: what the I2C and JTAG handlers share: reading a byte list
// from the dialog, and showing a frame the operations core built
// (ops/Frames.h) with what its bound cut.
#pragma once

#include <string_view>

#include "ops/Frames.h"
#include "rules/HexText.h"

class CMasterTestDlg;

// ParseByteList of `text`; a list of more than 50 entries keeps the first 50
// and tells the operator, naming `source`.
void ReadByteListText(std::string_view text, ByteList &list, std::string_view source);

// The frame's word count into m_wordsPerBuffer (a cut told, naming
// `source`) and the first words of g_frameWords into m_frameText.
void ShowBuiltFrame(CMasterTestDlg &dialog, const ops::BuiltFrame &frame, std::string_view source);
