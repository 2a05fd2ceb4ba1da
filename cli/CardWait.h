// CardWait.h: --wait SECONDS: before a session opens the cards, waits until
// no card the session would open is held by another process, or the time
// is up.
#pragma once

#include <cstdint>

namespace cli {

// Opens the cards the console's scan finds (the first four, as a session
// does) again and again, every 100 ms, while one answers
// PLX_STATUS_IN_USE and `seconds` have not passed. A card opened here stays
// held by this process, so the session's own open finds it free.
void WaitForHeldCards(std::uint32_t seconds);

} // namespace cli
