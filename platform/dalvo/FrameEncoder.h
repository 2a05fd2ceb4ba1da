// FrameEncoder.h: the driver's encoding of I2C and JTAG byte lists into
// Dalvo frame words (docs/frames.md, constants in devices/DalvoFrame.h).
#pragma once

#include <cstdint>
#include <span>

#include "devices/DalvoFrame.h"

namespace dalvo {

using FrameWords = std::span<std::uint32_t, DALVO_FRAME_WORDS>;

// Each encoder writes one whole frame from words[0] and returns its length
// in words. Byte counts above the maxima are cut to the maximum.
int EncodeI2cWrite(std::span<const std::uint8_t> bytes, FrameWords words);
// START, `address` (read), `count` bytes acknowledged by the master except
// the last, STOP.
int EncodeI2cRead(std::uint8_t address, std::uint32_t count, FrameWords words);
// `kind` is DALVO_FRAME_JTAG_TDI or DALVO_FRAME_JTAG_TMS.
int EncodeJtag(std::uint32_t kind, std::span<const std::uint8_t> bytes, FrameWords words);

} // namespace dalvo
