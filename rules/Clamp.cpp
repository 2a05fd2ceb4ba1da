// Clamp.cpp: the count bound and its sentence.
#include "rules/Clamp.h"

ClampedCount ClampCount(std::int64_t count, int capacity)
{
    // The narrowing to int is reached only when count lies within 0..capacity, so a 64-bit count
    // can't wrap. 300 against 256 keeps 256.
    const int kept = count < 0 ? 0 : count > capacity ? capacity : static_cast<int>(count);
    return {kept, count, capacity};
}

std::string DescribeCut(const ClampedCount &clamp, std::string_view source, std::string_view unit)
{
    if (!clamp.Cut())
        return {};
    std::string text{source};
    text += ": " + std::to_string(clamp.count) + " ";
    text += unit;
    // A cut count that is not negative exceeds the capacity, so the difference is positive: 300
    // against 256 reports 44.
    if (clamp.count < 0)
        text += ", taken as 0.";
    else
        text += ", " + std::to_string(clamp.capacity) + " fit; the last " +
                std::to_string(clamp.count - clamp.capacity) + " were not used.";
    return text;
}
