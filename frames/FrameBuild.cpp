// FrameBuild.cpp: the conversions into the frame and their length patches.
#include "frames/FrameBuild.h"

#include "dialog/MasterTestDlg.h"
#include "devices/Dalvo.h"
#include "frames/FrameWords.h"
#include "rules/FrameLength.h"

void ReadByteListText(std::string_view text, ByteList &list, std::string_view source)
{
    list.count = TellCut(ClampCount(ParseByteList(text, list), kByteListCapacity), source, "bytes");
}

void ShowConvertedFrame(CMasterTestDlg &dialog, std::int64_t count, std::string_view source)
{
    dialog.m_wordsPerBuffer = TellCut(ClampWordCount(count), source, "frame words");
    dialog.m_frameText = FormatWordList(g_frameWords, dialog.m_wordsPerBuffer);
}

void BuildI2cFrame(CMasterTestDlg &dialog, const ByteList &list)
{
    const std::int32_t words = I2ctoDalvo(list.bytes, g_frameWords, list.count);
    ApplyI2cLengthPatch(g_frameWords, list.count);
    ShowConvertedFrame(dialog, words, "I2C frame");
}

void BuildJtagFrame(CMasterTestDlg &dialog, const ByteList &list, FrameConversion convert)
{
    const std::int32_t words = convert(list.bytes, g_frameWords, list.count);
    ApplyJtagLengthPatch(g_frameWords, list.count);
    ShowConvertedFrame(dialog, words, "JTAG frame");
}
