// Frames.h: building a frame as the console's buttons do: the frame buffer
// cleared, the buffer call of the master (when asked), the conversion, its
// length patch, and the word count bounded to the frame (what was cut is in
// the result, for the caller to tell). The I2C write frame, the I2C buffer
// frame, the I2C buffer read, and the TDI and TMS frames with or without
// their buffer writes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "devices/Dalvo.h"
#include "ops/Cards.h"
#include "rules/Clamp.h"
#include "rules/HexText.h"

namespace ops {

// The frame buffer a build writes (the console's g_frameWords).
using FrameBuffer = std::span<std::uint32_t, DALVO_FRAME_WORDS>;

enum class JtagLine { Tdi, Tms };

// What happened to the master's buffer.
enum class BufferCall {
    None,          // no buffer call was asked
    Made,          // made: bufferStatus is its answer
    SkippedNoCard, // asked without a master: nothing was written
    SkippedEmpty   // I2C buffer frame of an empty list: nothing to write
};

struct BuiltFrame {
    // The conversion's (or the read's) word count bounded to the frame:
    // words.kept is the frame's words/buffer, words.Cut() says a cut.
    ClampedCount words;
    BufferCall buffer = BufferCall::None;
    const char *bufferCallName = nullptr; // "I2cBufferWrite", ... when Made
    PlxStatus bufferStatus = PLX_STATUS_OK;

    bool BufferFailed() const { return buffer == BufferCall::Made && bufferStatus != PLX_STATUS_OK; }
};

// Points `ref` at `master` with option 0, as before every buffer call, and
// returns it.
BufferRef *RefreshBufferRef(BufferRef &ref, MasterDescriptor *master);

// The I2C list converted: word 1 carries the list's length (n - 1) << 8.
BuiltFrame BuildI2cFrame(FrameBuffer frame, const ByteList &list);

// The I2C buffer frame: the list's first entry stands for the frame's first
// byte, so the entries after it go to the I2C buffer of `master` (skipped
// without one), then the frame is built with DALVO_I2C_BUFFER_FRAME as its
// first byte. An empty list writes nothing and builds the frame of the
// empty list.
BuiltFrame BuildI2cBufferFrame(FrameBuffer frame, ByteList list, const std::optional<MasterRef> &master,
                               BufferRef &ref);

// The frame that reads `count` bytes of the EEPROM through the I2C buffer.
// A read the library refuses (more bytes than a frame holds) still leaves a
// frame, of I2cReadWordCount(count) words bounded to the frame.
BuiltFrame ReadI2cBuffer(FrameBuffer frame, const MasterRef &master, std::uint32_t count, BufferRef &ref);

// The JTAG list converted for `line`: word 1 carries (n | 0x100) << 8.
// BuildJtagBufferFrame first writes the whole list to that line's buffer of
// `master` (skipped without one), unchanged and with its count.
BuiltFrame BuildJtagFrame(FrameBuffer frame, JtagLine line, const ByteList &list);
BuiltFrame BuildJtagBufferFrame(FrameBuffer frame, JtagLine line, const ByteList &list,
                                const std::optional<MasterRef> &master, BufferRef &ref);

} // namespace ops
