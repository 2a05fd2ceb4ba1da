// FrameBuild.h: what the I2C and JTAG handlers share: reading a byte list
// from the dialog, the conversions into the frame with their length
// patches, and the word count of an I2C buffer read.
#pragma once

#include <cstdint>
#include <string_view>

#include "frames/HexText.h"

class CMasterTestDlg;

// Word 1 of g_frameWords after a conversion of n bytes: I2C ORs (n - 1) << 8;
// an empty list (n = 0) has no length to carry and leaves word 1 alone.
// JTAG ORs (n | 0x100) << 8.
void ApplyI2cLengthPatch(int n);
void ApplyJtagLengthPatch(int n);

// Frame words of an I2C buffer read of `bytes` bytes: 2 + ceil((9N + 11) / 4),
// worked out in 64 bits so that no count wraps round to a small one.
std::int64_t I2cReadWordCount(std::uint32_t bytes);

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
