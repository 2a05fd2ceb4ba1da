// Frames.cpp: the frame builds: the clear, the buffer call, the conversion,
// the length patch and the bound of the word count.
#include "ops/Frames.h"

#include <algorithm>

#include "rules/FrameLength.h"

namespace ops {

namespace {

using Conversion = std::int32_t (*)(const std::uint8_t *, std::uint32_t *, std::int32_t);
using JtagBufferWrite = PlxStatus (*)(BufferRef *, std::int32_t, const std::uint8_t *, std::int32_t);

Conversion ConversionOf(JtagLine line)
{
    return line == JtagLine::Tdi ? &TditoDalvo : &TmstoDalvo;
}

// Each build runs this first, so words the conversion does not write hold zero and not the remains
// of an earlier frame.
void Clear(FrameBuffer frame)
{
    std::ranges::fill(frame, 0u);
}

// The conversion of `list` into the cleared frame, with its length patch.
ClampedCount ConvertI2c(FrameBuffer frame, const ByteList &list)
{
    const std::int32_t words = I2ctoDalvo(list.bytes, frame.data(), list.count);
    // The patch follows the conversion because both write the same frame, and it takes the list's
    // length, not the word count.
    ApplyI2cLengthPatch(frame, list.count);
    return ClampWordCount(words);
}

ClampedCount ConvertJtag(FrameBuffer frame, JtagLine line, const ByteList &list)
{
    const std::int32_t words = ConversionOf(line)(list.bytes, frame.data(), list.count);
    ApplyJtagLengthPatch(frame, list.count);
    return ClampWordCount(words);
}

} // namespace

// Returns the caller's own object, so a call can refresh it within its argument list. Both fields
// are set each time, so nothing from an earlier call carries over.
BufferRef *RefreshBufferRef(BufferRef &ref, MasterDescriptor *master)
{
    ref.option = 0;
    ref.master = master;
    return &ref;
}

BuiltFrame BuildI2cFrame(FrameBuffer frame, const ByteList &list)
{
    Clear(frame);
    BuiltFrame built;
    built.words = ConvertI2c(frame, list);
    return built;
}

BuiltFrame BuildI2cBufferFrame(FrameBuffer frame, ByteList list, const std::optional<MasterRef> &master,
                               BufferRef &ref)
{
    Clear(frame);
    BuiltFrame built;
    // An empty list has no first entry to replace and no entries after it to send, so both steps
    // are left out. The conversion below still runs.
    if (list.count == 0) {
        built.buffer = BufferCall::SkippedEmpty;
    } else {
        if (master) {
            built.buffer = BufferCall::Made;
            built.bufferCallName = "I2cBufferWrite";
            // The first entry is held back: a list of 5 entries sends the 4 from index 1. A failed
            // call does not end the build; its status goes to the caller in bufferStatus.
            built.bufferStatus = I2cBufferWrite(RefreshBufferRef(ref, master->master), DALVO_I2C_MODE_EEPROM,
                                                list.bytes + 1, list.count - 1);
        } else {
            built.buffer = BufferCall::SkippedNoCard;
        }
        // Replaced with or without a card, so the frame built is the same in both cases.
        list.bytes[0] = DALVO_I2C_BUFFER_FRAME;
    }
    built.words = ConvertI2c(frame, list);
    return built;
}

BuiltFrame ReadI2cBuffer(FrameBuffer frame, const MasterRef &master, std::uint32_t count, BufferRef &ref)
{
    Clear(frame);
    BuiltFrame built;
    built.buffer = BufferCall::Made;
    built.bufferCallName = "I2cBufferRead";
    built.bufferStatus =
        I2cBufferRead(RefreshBufferRef(ref, master.master), DALVO_I2C_MODE_EEPROM, frame.data(), count);
    // The count comes from the bytes asked for, not from the call's outcome, so a failed read
    // still gets a word count.
    built.words = ClampWordCount(I2cReadWordCount(count));
    return built;
}

BuiltFrame BuildJtagFrame(FrameBuffer frame, JtagLine line, const ByteList &list)
{
    Clear(frame);
    BuiltFrame built;
    built.words = ConvertJtag(frame, line, list);
    return built;
}

BuiltFrame BuildJtagBufferFrame(FrameBuffer frame, JtagLine line, const ByteList &list,
                                const std::optional<MasterRef> &master, BufferRef &ref)
{
    Clear(frame);
    BuiltFrame built;
    if (master) {
        // One flag picks both the function and its reported name, so that the two agree.
        const bool tdi = line == JtagLine::Tdi;
        const JtagBufferWrite write = tdi ? &JtagBufTDIWrite : &JtagBufTMSWrite;
        built.buffer = BufferCall::Made;
        built.bufferCallName = tdi ? "JtagBufTDIWrite" : "JtagBufTMSWrite";
        built.bufferStatus = write(RefreshBufferRef(ref, master->master), DALVO_JTAG_MODE_REPLACE, list.bytes, list.count);
    } else {
        built.buffer = BufferCall::SkippedNoCard;
    }
    // Converted whatever became of the buffer call; the caller checks BufferFailed() to learn of a
    // failure.
    built.words = ConvertJtag(frame, line, list);
    return built;
}

} // namespace ops
