// FrameBuild.h: what the I2C and JTAG handlers share: reading a byte list
// from the dialog, and the conversions into the frame with their length
// patches (rules/FrameLength.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "rules/HexText.h"

class CMasterTestDlg;

// ParseByteList of `text`; a list of more than 50 entries keeps the first 50
// and tells the operator, naming `source`.
void ReadByteListText(std::string_view text, ByteList &list, std::string_view source);

// A conversion of the master library.
using FrameConversion = std::int32_t (*)(const std::uint8_t *, std::uint32_t *, std::int32_t);

// Converts `list` into g_frameWords with `convert` (which the caller cleared
// it for), bounds the word count into m_wordsPerBuffer, applies the length
// patch of its kind and puts the frame text into m_frameText.
void BuildI2cFrame(CMasterTestDlg &dialog, const ByteList &list);
void BuildJtagFrame(CMasterTestDlg &dialog, const ByteList &list, FrameConversion convert);

// The first `count` words of g_frameWords as the frame text of a conversion.
void ShowConvertedFrame(CMasterTestDlg &dialog, std::int64_t count, std::string_view source);
