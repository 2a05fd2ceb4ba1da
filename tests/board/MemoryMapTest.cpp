// MemoryMapTest.cpp: the two columns that FillMemoryMap stores.
#include <gtest/gtest.h>

#include <cstring>

#include "board/MemoryMap.h"
#include "tests/board/MemoryMapExpectations.h"

namespace {

// Checks the map that FillMemoryMap stores, calling it directly on a record without dialog or
// bench. RecordFor fills a record with a marker and sets its location, whose device id then
// decides the column. The shared expectations compare the map, and ExpectLocationUntouched checks
// that the location came through unchanged. The entered values are globals that outlive a test, so
// a test that depends on them sets all seven first.
BoardConfigRecord RecordFor(std::uint32_t deviceId, std::uint32_t vendorId)
{
    BoardConfigRecord record;
    std::memset(&record, 0x5A, sizeof record); // every field must be written
    // Has to follow the fill, which would overwrite it. The serial number "keep" lets a stray
    // write to the location be noticed.
    record.location = DeviceLocation{deviceId, vendorId, 1, 0x0A, "keep"};
    return record;
}

void ExpectLocationUntouched(const BoardConfigRecord &record, std::uint32_t deviceId, std::uint32_t vendorId)
{
    EXPECT_EQ(record.location.deviceId, deviceId);
    EXPECT_EQ(record.location.vendorId, vendorId);
    EXPECT_EQ(record.location.busNumber, 1u);
    EXPECT_EQ(record.location.slotNumber, 0x0Au);
    EXPECT_STREQ(record.location.serialNumber, "keep");
}

TEST(FillMemoryMapTest, Plx9030GetsTheFixedMap)
{
    // Entered values must not leak into a PLX 9030's map.
    g_enteredPlxRegBase = g_enteredFifoWrite = g_enteredRegion0Size = g_enteredFifoRead = 0x1234;
    g_enteredRegion1Size = g_enteredFlashBase = g_enteredFlashCodeOffset = 0x1234;

    BoardConfigRecord record = RecordFor(0x9030, 0x10B5);
    FillMemoryMap(&record);

    ExpectPlx9030Map(record);
    ExpectLocationUntouched(record, 0x9030, 0x10B5);
}

TEST(FillMemoryMapTest, OnlyTheDeviceIdChoosesTheFixedMap)
{
    // The vendor is a different one on purpose: device id 0x9030 alone has to bring the fixed map.
    BoardConfigRecord record = RecordFor(0x9030, 0x1234);
    FillMemoryMap(&record);
    EXPECT_EQ(record.plxRegBase, 0x30000000u);
    EXPECT_EQ(record.auxByte0, 2);
}

TEST(FillMemoryMapTest, OtherDeviceGetsTheEnteredValues)
{
    // Seven different values, so that two fields stored in each other's place cannot pass.
    g_enteredPlxRegBase = 0x11;
    g_enteredFifoWrite = 0x22;
    g_enteredRegion0Size = 0x33;
    g_enteredFifoRead = 0x44;
    g_enteredRegion1Size = 0x55;
    g_enteredFlashBase = 0x66;
    g_enteredFlashCodeOffset = 0x77;

    // The same vendor as the PLX 9030 but device 0x9050, which must not get the fixed map.
    BoardConfigRecord record = RecordFor(0x9050, 0x10B5);
    FillMemoryMap(&record);

    ExpectOtherDeviceMap(record, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
    ExpectLocationUntouched(record, 0x9050, 0x10B5);
}

} // namespace
