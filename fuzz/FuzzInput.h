// FuzzInput.h: a fuzz input taken as 32-bit words (its bytes in groups of
// four, host order; a last group of fewer than four is left out).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<std::uint32_t> AsWords(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::uint32_t> words(size / 4);
    if (!words.empty())
        std::memcpy(words.data(), data, words.size() * 4);
    return words;
}
