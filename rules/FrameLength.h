// FrameLength.h: the length fields the console ORs into frame word 1 after
// a conversion, and the word count of an I2C buffer read.
#pragma once

#include <cstdint>
#include <span>

// Word 1 of `words` after a conversion of n bytes: I2C ORs (n - 1) << 8; an
// empty list (n = 0) has no length to carry and leaves word 1 alone. JTAG
// ORs (n | 0x100) << 8. A span of fewer than two words is left alone.
void ApplyI2cLengthPatch(std::span<std::uint32_t> words, int n);
void ApplyJtagLengthPatch(std::span<std::uint32_t> words, int n);

// Frame words of an I2C buffer read of `bytes` bytes: 2 + ceil((9N + 11) / 4),
// worked out in 64 bits so that no count wraps round to a small one.
std::int64_t I2cReadWordCount(std::uint32_t bytes);
