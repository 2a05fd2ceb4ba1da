// FrameLength.cpp: the length patches of word 1 and the I2C read's word count.
#include "rules/FrameLength.h"

namespace {

constexpr std::uint32_t kJtagLengthMark = 0x100;

} // namespace

void ApplyI2cLengthPatch(std::span<std::uint32_t> words, int n)
{
    if (words.size() >= 2 && n >= 1)
        words[1] |= (static_cast<std::uint32_t>(n) - 1u) << 8;
}

void ApplyJtagLengthPatch(std::span<std::uint32_t> words, int n)
{
    if (words.size() >= 2)
        words[1] |= (static_cast<std::uint32_t>(n) | kJtagLengthMark) << 8;
}

std::int64_t I2cReadWordCount(std::uint32_t bytes)
{
    const std::int64_t n = bytes;
    const std::int64_t tail = ((bytes - 1u) & 3u) == 0 ? 2 : 3;
    return ((9 * n + 11) >> 2) + tail;
}
