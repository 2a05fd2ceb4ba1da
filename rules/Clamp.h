// Clamp.h: the one bound on every count the console takes from outside (a
// conversion's result, a read's word count, the numbers of a file, the
// entries of a list), and the sentence that tells the operator what it cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Words of the frame buffer; also the most words a frame can have.
constexpr int kFrameWordCount = 256;

// A count bounded to 0..capacity: what was kept, and what was asked for.
struct ClampedCount {
    int kept = 0;
    std::int64_t count = 0;
    int capacity = 0;

    bool Cut() const { return kept != count; }
};

ClampedCount ClampCount(std::int64_t count, int capacity);

// ClampCount to the frame buffer.
inline ClampedCount ClampWordCount(std::int64_t count)
{
    return ClampCount(count, kFrameWordCount);
}

// What a cut left out, for the operator: "<source>: <count> <unit>,
// <capacity> fit; the last <n> were not used." (a count below 0: "...
// taken as 0."). Empty when nothing was cut.
std::string DescribeCut(const ClampedCount &clamp, std::string_view source, std::string_view unit);
