// FrameWords.h: the frame word buffer shared by every frame operation, and
// the one rule that bounds every word count the console takes from outside.
#pragma once

#include <cstdint>
#include <string_view>

// Words of g_frameWords; also the most words a frame can have.
constexpr int kFrameWordCount = 256;

// The current frame is words 0 to m_wordsPerBuffer - 1. Zero at start.
extern std::uint32_t g_frameWords[kFrameWordCount];

// Sets all 256 words to zero, as every operation that builds a new frame
// does first.
void ClearFrameWords();

// Bounds a count taken from outside the console (a conversion's result, a
// read's word count, the numbers of a file, the entries of a list) to
// 0..capacity. When it had to cut, and `tell` is set, a message box says
// what: "<source>: <count> <unit>, <capacity> fit; the last <n> were not
// used." (a count below 0: "... taken as 0.").
int ClampCount(std::int64_t count, int capacity, std::string_view source, std::string_view unit,
               bool tell = true);

// ClampCount to the frame buffer, counting frame words.
inline int ClampWordCount(std::int64_t count, std::string_view source, bool tell = true)
{
    return ClampCount(count, kFrameWordCount, source, "frame words", tell);
}
