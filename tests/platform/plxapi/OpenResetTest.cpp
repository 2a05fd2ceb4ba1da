// OpenResetTest.cpp: opening and resetting cards, and every refusal.
#include <gtest/gtest.h>

#include "devices/Dalvo.h"
#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"

namespace {

// Both IDs start at zero, so the tests can see whether an open filled them in.
DeviceLocation At(std::uint32_t bus, std::uint32_t slot) { return DeviceLocation{0, 0, bus, slot, ""}; }

TEST(Open, WritesTheHandleAndTheCardsIds)
{
    // The two cards have different device IDs, so the check on 0x9050 shows that the IDs come from
    // the card at the position asked for.
    ASSERT_EQ(bench::Configure("sim:0/0a,1/03@10b5:9050"), "");
    DeviceLocation location = At(1, 3);
    PlxDeviceHandle handle = nullptr;
    EXPECT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(location.deviceId, 0x9050u);
    EXPECT_EQ(location.vendorId, 0x10B5u);

    // A second open of the same card gives the same handle.
    PlxDeviceHandle again = nullptr;
    EXPECT_EQ(PlxPciDeviceOpen(&location, &again), PLX_STATUS_OK);
    EXPECT_EQ(again, handle);
    DeviceLocation other = At(0, 0x0A);
    PlxDeviceHandle second = nullptr;
    EXPECT_EQ(PlxPciDeviceOpen(&other, &second), PLX_STATUS_OK);
    // Handles tell cards apart within one bench.
    EXPECT_NE(second, handle);
}

TEST(Open, RefusalsLeaveTheHandleUntouched)
{
    ASSERT_EQ(bench::Configure("sim:0/0a!open,0/0b"), "");
    ASSERT_TRUE(bench::InjectFault(0, 0x0B, "open"));
    // The value is neither null nor a real handle, so a refusal that cleared the handle would be
    // noticed too. It is compared and never followed.
    PlxDeviceHandle sentinel = reinterpret_cast<PlxDeviceHandle>(std::uintptr_t{0x1234});
    // The rows are not const because the open takes a pointer to the location and may write the
    // IDs into it. A bus or slot out of range counts as an empty position here, while a
    // configuration read calls it an invalid argument.
    struct Case {
        DeviceLocation location;
        PlxStatus status;
    } cases[] = {
        {At(0, 0x0A), PLX_STATUS_OPEN_FAILED}, // from MASTERTEST_BENCH's "!open"
        {At(0, 0x0B), PLX_STATUS_OPEN_FAILED}, // injected by the test
        {At(0, 0x0C), PLX_STATUS_NO_DEVICE},
        {At(0x100, 0), PLX_STATUS_NO_DEVICE},
        {At(0, 0x20), PLX_STATUS_NO_DEVICE},
    };
    for (Case &c : cases) {
        PlxDeviceHandle handle = sentinel;
        EXPECT_EQ(PlxPciDeviceOpen(&c.location, &handle), c.status) << c.location.slotNumber;
        EXPECT_EQ(handle, sentinel);
        // A refused open leaves the IDs at zero as well, even for 0/0A and 0/0B, where a card is
        // present.
        EXPECT_EQ(c.location.deviceId, 0u);
    }
    DeviceLocation location = At(0, 0x0A);
    PlxDeviceHandle handle = sentinel;
    EXPECT_EQ(PlxPciDeviceOpen(nullptr, &handle), PLX_STATUS_NULL_PARAM);
    // The card at 0/0A carries the open fault, yet the answer is NULL_PARAM: the null check comes
    // before the fault.
    EXPECT_EQ(PlxPciDeviceOpen(&location, nullptr), PLX_STATUS_NULL_PARAM);
    EXPECT_EQ(handle, sentinel);
    // InjectFault returns false both for a position without a card and, in the next line, for a
    // fault name it does not know.
    EXPECT_FALSE(bench::InjectFault(0, 0x0C, "open"));
    EXPECT_FALSE(bench::InjectFault(0, 0x0A, "melt"));
}

TEST(Reset, ResetsAnOpenCardAndRefusesWhatIsNoHandle)
{
    ASSERT_EQ(bench::Configure("sim:0/0a"), "");
    DeviceLocation location = At(0, 0x0A);
    PlxDeviceHandle handle = nullptr;
    ASSERT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_OK);

    EXPECT_EQ(PlxPciBoardReset(nullptr), PLX_STATUS_INVALID_HANDLE);
    // A pointer the library never gave out is compared, never followed.
    int notACard = 0;
    EXPECT_EQ(PlxPciBoardReset(reinterpret_cast<PlxDeviceHandle>(&notACard)), PLX_STATUS_INVALID_HANDLE);
    // Address 8 is normally not mapped, so following this pointer would crash the test, whereas
    // reading the local variable above would go unnoticed.
    EXPECT_EQ(PlxPciBoardReset(reinterpret_cast<PlxDeviceHandle>(std::uintptr_t{8})), PLX_STATUS_INVALID_HANDLE);

    // Handles of a bench that was replaced are unknown to the new one.
    ASSERT_EQ(bench::Configure("sim:0/0a"), "");
    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_INVALID_HANDLE);
}

TEST(Reset, ClearsEveryMasterOfTheCard)
{
    ASSERT_EQ(bench::Configure("sim:0/0a"), "");
    DeviceLocation location = At(0, 0x0A);
    PlxDeviceHandle handle = nullptr;
    ASSERT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
    MasterDescriptor masters[4] = {};
    // Masters are numbered from 1, the array from 0. Each one gets a control value and a word in
    // its emitter FIFO, so the zeros expected later are the work of the reset.
    for (int m = 0; m < 4; ++m) {
        ASSERT_EQ(VizuvaduridInit(&masters[m], m + 1, handle), PLX_STATUS_OK);
        ASSERT_EQ(VizuvaduridCtrlWrite(&masters[m], DALVO_CTRL_HOLD), PLX_STATUS_OK);
        const std::uint32_t word = 0;
        ASSERT_EQ(VizuvaduridEmitterFIFOWrite(&masters[m], &word, 1), PLX_STATUS_OK);
    }
    // The reset takes the card's handle and no descriptor, yet it has to reach all four masters.
    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_OK);
    for (int m = 1; m <= 4; ++m) {
        // The state is looked up by position and master number, not through the descriptors. It is
        // optional, so it is checked before it is used.
        const auto state = bench::InspectMaster(0, 0x0A, m);
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->status, 0u) << m;
        EXPECT_EQ(state->control, 0u) << m;
    }
}

TEST(Reset, InjectedResetFaultIsReported)
{
    // The reset fault does not hinder the open, which must succeed before the reset can report the
    // error.
    ASSERT_EQ(bench::Configure("sim:0/0a!reset"), "");
    DeviceLocation location = At(0, 0x0A);
    PlxDeviceHandle handle = nullptr;
    ASSERT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
    EXPECT_EQ(PlxPciBoardReset(handle), PLX_STATUS_IO_ERROR);
}

} // namespace
