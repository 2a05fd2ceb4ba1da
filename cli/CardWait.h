// CardWait.h: the opens of a session's cards, with --wait SECONDS: a card
// another process holds is tried again until it opens or the time is up.
#pragma once

#include <cstdint>
#include <span>

#include "ops/Cards.h"

namespace cli {

// Opens the cards `indices` of the set (those not opened yet), then tries
// again every 100 ms each that answered PLX_STATUS_IN_USE, until none does
// or `seconds` have passed (0: each is tried once).
void OpenWaiting(ops::CardSet &cards, std::span<const std::uint32_t> indices, std::uint32_t seconds);

} // namespace cli
