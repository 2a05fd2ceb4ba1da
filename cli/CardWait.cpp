// CardWait.cpp: the wait of --wait for cards another process holds.
#include "cli/CardWait.h"

#include <chrono>
#include <thread>

#include "devices/PlxApi.h"
#include "ops/Cards.h"

namespace cli {

// Tries the cards of a single scan round after round until none answers PLX_STATUS_IN_USE or the
// time is up. It returns nothing, so a card still held is left for the session's own open to
// report.
void WaitForHeldCards(std::uint32_t seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    ops::BoardRecord table[ops::kMaxBoards] = {};
    const int found = ops::ScanPciBoards(table);
    for (;;) {
        bool held = false;
        for (int i = 0; i < found && i < ops::kMaxOpenBoards; ++i) {
            DeviceLocation location{};
            ops::SetLocation(location, table[i]);
            PlxDeviceHandle handle = nullptr;
            // Once one card is in use, the others are not tried in that round.
            held = held || PlxPciDeviceOpen(&location, &handle) == PLX_STATUS_IN_USE;
        }
        // Tested after a round, so 0 seconds still gives one try.
        if (!held || Clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace cli
