// CardState.h: a simulated card's state file (+state=FILE): the whole card
// (bridge registers, the four masters with their FIFOs, buffers, the frame
// running, every bus device) loaded when the bench is made, kept after each
// frame written and saved when the bench ends, the file locked in between
// (docs/bench.md).
#pragma once

#include <string>
#include <string_view>

#include "platform/simcard/SimCard.h"

namespace bench {

// The card's state as the file holds it without its checksum line, and the
// state taken from such a text: "" or what is wrong (the card is then as it
// was made, or partly loaded: the caller drops it).
std::string CardStateText(SimCard &card);
std::string LoadCardStateText(SimCard &card, std::string_view text);

// The file's whole text: the state's text and a last line "checksum" with
// the 64-bit FNV-1a of everything before it (any one byte changed changes
// it). UnsealStateText gives the state's text back, or "" with the reason
// in `why` for a text that is not a state file, of another version, or
// whose checksum does not match.
std::string SealStateText(const std::string &state);
std::string_view UnsealStateText(std::string_view file, std::string &why);

// Locks the card's file (FILE.lock beside it, which then names the holder)
// and loads FILE when it exists and is not empty; "" or the reason it is
// refused (a symbolic link, not a regular file, damaged, in use: by whom).
std::string OpenCardState(SimCard &card);
// Writes the state to a temporary beside FILE (FILE.new) and puts it in
// FILE's place, SIGINT and SIGTERM held back meanwhile, so FILE holds the
// old state or the new one, never a part; FILE.new is left holding the one
// before. `durable` also syncs it to the disk and removes FILE.new. "" or
// the reason (FILE is then left as it was).
std::string WriteCardState(SimCard &card, bool durable);
// A durable write, then the lock is given up; "" or the reason.
std::string SaveCardState(SimCard &card);

} // namespace bench
