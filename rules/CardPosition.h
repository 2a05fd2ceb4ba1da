// CardPosition.h: a card's place on the PCI bus, read in every form the tool,
// Python and the bench values take and printed in one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Domain 0000 and function 0 go without saying: the console's scan looks at
// no other.
struct CardPosition {
    std::uint32_t bus = 0;
    std::uint32_t slot = 0;
};

enum class PositionFault { None, Malformed, OtherDomain, OtherFunction };

// Reads `word`, hexadecimal in either case, as lspci's -s reads one device:
// [[DDDD:]BB:]SS[.F] (a slot alone is on bus 00), or BB/SS[.F] as a bench
// value names a card. A domain other than 0 or a function other than 0 is
// refused by its own fault; `position` is set only on None.
PositionFault ReadCardPosition(std::string_view word, CardPosition &position);

// Why a word was refused, to follow the word in a face's message; "" for None.
std::string PositionFaultText(PositionFault fault);

// "00:0a.0", as lspci writes it.
std::string CardPositionText(std::uint32_t bus, std::uint32_t slot);
