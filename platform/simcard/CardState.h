// CardState.h: a simulated card's state file (+state=FILE): the whole card
// (bridge registers, the four masters with their FIFOs, buffers, the frame
// running, every bus device) loaded when the bench is made and saved when it
// ends, the file locked in between (docs/bench.md).
#pragma once

#include <string>
#include <string_view>

#include "platform/simcard/SimCard.h"

namespace bench {

// The card's state as the file holds it, and the state taken from such a
// text: "" or what is wrong (the card is then as it was made, or partly
// loaded: the caller drops it).
std::string CardStateText(SimCard &card);
std::string LoadCardStateText(SimCard &card, std::string_view text);

// Locks the card's file (FILE.lock beside it) and loads FILE when it
// exists and is not empty; "" or the reason it is refused.
std::string OpenCardState(SimCard &card);
// Writes the state to a temporary beside FILE and renames it over FILE,
// then unlocks; "" or the reason (FILE is then left as it was).
std::string SaveCardState(SimCard &card);

} // namespace bench
