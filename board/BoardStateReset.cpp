// BoardStateReset.cpp: every global of board/ back to its start value, for tests.
#include <algorithm>
#include <iterator>

#include "board/Boards.h"

// Writes value-initialized records, null handles and zeros over the globals that the board code
// shares; it touches memory only and makes no device call.
void ResetBoardStateForTests()
{
    std::fill(std::begin(g_boards), std::end(g_boards), BoardRecord{});
    g_boardCount = 0;
    std::fill(std::begin(g_boardHandles), std::end(g_boardHandles), nullptr);
    // g_masters has one row per master number, so the fill runs row by row over the cards.
    for (auto &masters : g_masters)
        std::fill(std::begin(masters), std::end(masters), MasterDescriptor{});
    g_selectedBoard = 0;
    g_boardConfig = BoardConfigRecord{};
    g_enteredPlxRegBase = 0;
    g_enteredFifoWrite = 0;
    g_enteredRegion0Size = 0;
    g_enteredFifoRead = 0;
    g_enteredRegion1Size = 0;
    g_enteredFlashBase = 0;
    g_enteredFlashCodeOffset = 0;
}
