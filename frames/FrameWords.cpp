// FrameWords.cpp: the frame word buffer, its parse, and the message of a cut.
#include "frames/FrameWords.h"

#include <algorithm>

#include "platform/dialogs/Services.h"
#include "rules/HexText.h"

std::uint32_t g_frameWords[kFrameWordCount];

void ClearFrameWords()
{
    std::fill(std::begin(g_frameWords), std::end(g_frameWords), 0u);
}

int ParseFrameText(std::string_view text)
{
    return ParseWordList(text, g_frameWords);
}

int TellCut(const ClampedCount &clamp, std::string_view source, std::string_view unit)
{
    if (clamp.Cut())
        dlg::AfxMessageBox(DescribeCut(clamp, source, unit));
    return clamp.kept;
}
