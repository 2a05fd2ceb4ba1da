// FrameWords.cpp: the frame word buffer and the count bound.
#include "frames/FrameWords.h"

#include <algorithm>
#include <string>

#include "platform/dialogs/Services.h"

std::uint32_t g_frameWords[kFrameWordCount];

void ClearFrameWords()
{
    std::fill(std::begin(g_frameWords), std::end(g_frameWords), 0u);
}

int ClampCount(std::int64_t count, int capacity, std::string_view source, std::string_view unit, bool tell)
{
    if (count >= 0 && count <= capacity)
        return static_cast<int>(count);

    const int kept = count < 0 ? 0 : capacity;
    if (tell) {
        std::string text{source};
        text += ": " + std::to_string(count) + " ";
        text += unit;
        if (count < 0)
            text += ", taken as 0.";
        else
            text += ", " + std::to_string(capacity) + " fit; the last " + std::to_string(count - capacity) +
                    " were not used.";
        dlg::AfxMessageBox(text);
    }
    return kept;
}
