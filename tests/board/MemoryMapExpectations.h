// MemoryMapExpectations.h: the two columns of the memory map, as the board
// tests expect to find them in a BoardConfigRecord.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "board/MemoryMap.h"

// What the seven entered values were when the other-device column was stored.
struct EnteredMap {
    // The order counts, because callers fill the struct by position: in {0x11, 0x22, 0x33, 0x44,
    // 0x55, 0x66, 0x77} the fourth value is fifoRead. Two fields swapped here would change what
    // those tests expect without a compile error.
    std::uint32_t plxRegBase, fifoWrite, region0Size, fifoRead, region1Size, flashBase, flashCodeOffset;
};

// Needs no entered values, as this column is fixed. The checks are EXPECTs, so one call reports
// each wrong field.
inline void ExpectPlx9030Map(const BoardConfigRecord &record)
{
    EXPECT_EQ(record.plxRegBase, 0x30000000u);
    EXPECT_EQ(record.fifoWrite, 0u);
    EXPECT_EQ(record.region0Size, 0x2000u);
    EXPECT_EQ(record.auxByte0, 2);
    EXPECT_EQ(record.fifoRead, 0x100u);
    EXPECT_EQ(record.region1Size, 0xFFFFFFFFu);
    EXPECT_EQ(record.flashBase, 0xFFFFFFFFu);
    EXPECT_EQ(record.auxByte1, 0);
    EXPECT_EQ(record.flashCodeOffset, 0xFFFFFFFFu);
    EXPECT_EQ(record.auxWord0, 0xFFFFFFFFu);
    EXPECT_EQ(record.auxWord1, 0xFFFFFFFFu);
    for (std::uint32_t word : record.auxWords)
        EXPECT_EQ(word, 0xFFFFFFFFu);
}

inline void ExpectOtherDeviceMap(const BoardConfigRecord &record, const EnteredMap &entered)
{
    EXPECT_EQ(record.plxRegBase, entered.plxRegBase);
    EXPECT_EQ(record.fifoWrite, entered.fifoWrite);
    EXPECT_EQ(record.region0Size, entered.region0Size);
    // auxByte0, auxWord0 and auxWord1 differ between the two columns whatever was entered:
    // auxByte0 is 4 here and 2 for the PLX 9030.
    EXPECT_EQ(record.auxByte0, 4);
    EXPECT_EQ(record.fifoRead, entered.fifoRead);
    EXPECT_EQ(record.region1Size, entered.region1Size);
    EXPECT_EQ(record.flashBase, entered.flashBase);
    EXPECT_EQ(record.auxByte1, 0);
    EXPECT_EQ(record.flashCodeOffset, entered.flashCodeOffset);
    EXPECT_EQ(record.auxWord0, 0x20000u);
    EXPECT_EQ(record.auxWord1, 0x80000u);
    for (std::uint32_t word : record.auxWords)
        EXPECT_EQ(word, 0xFFFFFFFFu);
}
