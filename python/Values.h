// Values.h: Python values taken as the device calls take them: a list of
// 32-bit words, a byte list (at most the console's 50 bytes), a count, a
// card position.
// What does not fit raises ValueError or TypeError naming the entry.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "rules/CardPosition.h"
#include "rules/HexText.h"

namespace mtpy {

std::vector<std::uint32_t> WordsOf(const pybind11::iterable &values);
// The words of one FIFO write: more than 256 raise ValueError after `what`
// (an empty list goes to the library, which refuses it with its status).
std::vector<std::uint32_t> FrameWordsOf(const pybind11::iterable &values, std::string_view what);
// `what` names the list in a message ("i2c", "tdi").
ByteList ByteListOf(const pybind11::iterable &values, std::string_view what);
// 0 .. 0xFFFFFFFF.
std::uint32_t Word(const pybind11::handle &value, std::string_view what);

// A card position by the one grammar (rules/CardPosition.h); ValueError
// naming it and why it is refused.
CardPosition PositionOf(std::string_view word);

pybind11::list ListOf(const std::uint32_t *words, std::size_t count);

} // namespace mtpy
