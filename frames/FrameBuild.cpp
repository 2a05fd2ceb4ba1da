// FrameBuild.cpp: the conversions into the frame and their length patches.
#include "frames/FrameBuild.h"

#include "app/MasterTestDlg.h"
#include "devices/Dalvo.h"
#include "frames/FrameWords.h"

namespace {

constexpr std::uint32_t kJtagLengthMark = 0x100;

} // namespace

void ApplyI2cLengthPatch(int n)
{
    if (n >= 1)
        g_frameWords[1] |= (static_cast<std::uint32_t>(n) - 1u) << 8;
}

void ApplyJtagLengthPatch(int n)
{
    g_frameWords[1] |= (static_cast<std::uint32_t>(n) | kJtagLengthMark) << 8;
}

std::int64_t I2cReadWordCount(std::uint32_t bytes)
{
    const std::int64_t n = bytes;
    const std::int64_t tail = ((bytes - 1u) & 3u) == 0 ? 2 : 3;
    return ((9 * n + 11) >> 2) + tail;
}

void ReadByteListText(std::string_view text, ByteList &list, std::string_view source)
{
    list.count = ClampCount(ParseByteList(text, list), kByteListCapacity, source, "bytes");
}

void ShowConvertedFrame(CMasterTestDlg &dialog, std::int64_t count, std::string_view source)
{
    dialog.m_wordsPerBuffer = ClampWordCount(count, source);
    dialog.m_frameText = FormatWordList(g_frameWords, dialog.m_wordsPerBuffer);
}

void BuildI2cFrame(CMasterTestDlg &dialog, const ByteList &list)
{
    const std::int32_t words = I2ctoDalvo(list.bytes, g_frameWords, list.count);
    ApplyI2cLengthPatch(list.count);
    ShowConvertedFrame(dialog, words, "I2C frame");
}

void BuildJtagFrame(CMasterTestDlg &dialog, const ByteList &list, FrameConversion convert)
{
    const std::int32_t words = convert(list.bytes, g_frameWords, list.count);
    ApplyJtagLengthPatch(list.count);
    ShowConvertedFrame(dialog, words, "JTAG frame");
}
