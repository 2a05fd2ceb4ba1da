// CardWait.cpp: the opens of a session's cards and the wait of --wait for
// cards another process holds.
#include "cli/CardWait.h"

#include <chrono>
#include <thread>
#include <vector>

#include "devices/PlxApi.h"

namespace cli {

void OpenWaiting(ops::CardSet &cards, std::span<const std::uint32_t> indices, std::uint32_t seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::uint32_t> held;
    for (const std::uint32_t index : indices)
        if (cards.Open(index) == PLX_STATUS_IN_USE)
            held.push_back(index);
    while (!held.empty() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::erase_if(held, [&](std::uint32_t index) { return cards.Open(index) != PLX_STATUS_IN_USE; });
    }
}

} // namespace cli
