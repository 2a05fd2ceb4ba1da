// FrameStateReset.cpp: every global of frames/ back to its start value, for tests.
#include "frames/BufferRef.h"
#include "frames/FrameFiles.h"
#include "frames/FrameWords.h"

void ResetFrameStateForTests()
{
    ClearFrameWords();
    g_bufferRef = BufferRef{};
    g_filePath.clear();
    g_frameTextCut = false;
}
