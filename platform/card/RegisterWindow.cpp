// RegisterWindow.cpp: the words of a refused read.
#include "platform/card/RegisterWindow.h"

#include <algorithm>

namespace bench {

void FillRefusedRead(std::span<std::uint32_t> words) { std::fill(words.begin(), words.end(), 0xFFFFFFFFu); }

} // namespace bench
