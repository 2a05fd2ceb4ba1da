// FrameWords.h: the frame word buffer shared by every frame operation, and
// how a cut count is told to the operator.
//
// The code: FrameWords.cpp; g_frameTextCut beside its handler in
// FrameText.cpp; the reset for tests in FrameStateReset.cpp.
#pragma once

#include <cstdint>
#include <string_view>

#include "rules/Clamp.h"

// The current frame is words 0 to m_wordsPerBuffer - 1. Zero at start.
extern std::uint32_t g_frameWords[kFrameWordCount];

// The frame text had more lines than the frame holds at its last edit. The
// operator is told once when a text goes past the frame, not at every
// keystroke made while it stays past it (FrameText.cpp).
extern bool g_frameTextCut;

// Sets all 256 words to zero, as every operation that builds a new frame
// does first.
void ClearFrameWords();

// ParseWordList (rules/HexText.h) into g_frameWords.
int ParseFrameText(std::string_view text);

// When `clamp` cut anything, a message box says what (DescribeCut); returns
// the count kept.
int TellCut(const ClampedCount &clamp, std::string_view source, std::string_view unit);

// Puts every global of frames/ back to its start value (the frame words,
// the buffer calls' record, the last file path, the frame text's note), so
// that the tests of one process do not see each other's frames.
void ResetFrameStateForTests();
