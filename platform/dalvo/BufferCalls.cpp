// BufferCalls.cpp: libDalvo.so's I2C and JTAG buffer calls. Mode 64 of the
// I2C buffer selects the EEPROM at 0xA0/0xA1, mode 0 of the JTAG buffers
// replaces their content; `option` must be 0 (docs/frames.md). A buffer is
// written through its window in the master's block, then its length.
#include "platform/record/CallLine.h"
#include "platform/dalvo/FrameEncoder.h"
#include "platform/bench/Runtime.h"
#include "platform/dalvo/MasterAccess.h"

using bench::CallLine;
using bench::Runtime;
using dalvo::ArrayUsable;
using dalvo::BufferRefName;
using dalvo::Master;

namespace {

namespace registers = regs::master;

constexpr std::uint8_t kEepromReadAddress = 0xA1;

// The master behind `ref` when the call may go on; otherwise why not. The
// array is checked first, so nothing is read or written through a bad one.
// STATUS is read last: the card must still answer.
PlxStatus Admit(const BufferRef *ref, bool arrayUsable, bool arrayNull, int32_t mode, int32_t expectedMode,
                Master &master)
{
    if (ref == nullptr || (!arrayUsable && arrayNull))
        return PLX_STATUS_NULL_PARAM;
    const PlxStatus status = dalvo::Reach(ref->master, master);
    if (status != PLX_STATUS_OK)
        return status;
    if (!arrayUsable || mode != expectedMode || ref->option != 0)
        return PLX_STATUS_INVALID_ARG;
    std::uint32_t value = 0;
    return dalvo::ReadStatus(master, value);
}

// The bytes into the window, four a word, the first in the low byte; then
// the length; then STATUS, which pushes the posted writes through.
PlxStatus StoreBuffer(const Master &master, std::uint32_t window, std::uint32_t length, const uint8_t *bytes,
                      int32_t count)
{
    PlxStatus status = PLX_STATUS_OK;
    for (int32_t at = 0; at < count && status == PLX_STATUS_OK; at += 4) {
        std::uint32_t word = 0;
        for (int32_t i = 0; i < 4 && at + i < count; ++i)
            word |= std::uint32_t(bytes[at + i]) << (8 * i);
        status = dalvo::Write(master, window + std::uint32_t(at), word);
    }
    if (status == PLX_STATUS_OK)
        status = dalvo::Write(master, length, std::uint32_t(count));
    std::uint32_t value = 0;
    return status == PLX_STATUS_OK ? dalvo::ReadStatus(master, value) : status;
}

PlxStatus StoreBytes(const char *function, BufferRef *ref, int32_t mode, int32_t expectedMode, const uint8_t *bytes,
                     int32_t count, int32_t capacity, std::uint32_t window, std::uint32_t length)
{
    Master master;
    const bool usable = ArrayUsable(bytes, count, capacity);
    PlxStatus result = Admit(ref, usable, bytes == nullptr && count > 0, mode, expectedMode, master);
    if (result == PLX_STATUS_OK)
        result = StoreBuffer(master, window, length, bytes, count);
    bench::Recorder &calls = dalvo::CallsOf(ref != nullptr ? ref->master : nullptr);
    if (calls.Recording()) {
        CallLine line(calls, function);
        line.Text(BufferRefName(ref)).Signed(mode);
        if (usable)
            line.Bytes(bytes, count);
        else
            line.Text(bytes == nullptr ? "null" : "[not read]");
        calls.Record(line.Signed(count).Status(result));
    }
    return result;
}

} // namespace

extern "C" {

// Builds the frame that reads the EEPROM into the I2C buffer; the card runs
// it when the console writes it to the emitter FIFO.
PlxStatus I2cBufferRead(BufferRef *ref, int32_t mode, uint32_t *words, uint32_t count)
{
    Master master;
    PlxStatus result = Admit(ref, words != nullptr, words == nullptr, mode, DALVO_I2C_MODE_EEPROM, master);
    int written = 0;
    if (result == PLX_STATUS_OK) {
        written = dalvo::EncodeI2cRead(kEepromReadAddress, count, dalvo::FrameWords(words, DALVO_FRAME_WORDS));
        // A read of more bytes than a frame holds is cut to the largest that fits.
        if (count > std::uint32_t(DALVO_FRAME_MAX_I2C_READ_BYTES))
            result = PLX_STATUS_INVALID_ARG;
    }
    bench::Recorder &calls = dalvo::CallsOf(ref != nullptr ? ref->master : nullptr);
    if (calls.Recording()) {
        CallLine line(calls, "I2cBufferRead");
        line.Text(BufferRefName(ref)).Signed(mode);
        if (words != nullptr)
            line.Words(words, written);
        else
            line.Text("null");
        calls.Record(line.Number(count).Status(result));
    }
    return result;
}

PlxStatus I2cBufferWrite(BufferRef *ref, int32_t mode, const uint8_t *bytes, int32_t count)
{
    return StoreBytes("I2cBufferWrite", ref, mode, DALVO_I2C_MODE_EEPROM, bytes, count, DALVO_I2C_BUFFER_BYTES,
                      registers::kI2cWindow, registers::kI2cLength);
}

PlxStatus JtagBufTDIWrite(BufferRef *ref, int32_t mode, const uint8_t *bytes, int32_t count)
{
    return StoreBytes("JtagBufTDIWrite", ref, mode, DALVO_JTAG_MODE_REPLACE, bytes, count, DALVO_JTAG_BUFFER_BYTES,
                      registers::kTdiWindow, registers::kTdiLength);
}

PlxStatus JtagBufTMSWrite(BufferRef *ref, int32_t mode, const uint8_t *bytes, int32_t count)
{
    return StoreBytes("JtagBufTMSWrite", ref, mode, DALVO_JTAG_MODE_REPLACE, bytes, count, DALVO_JTAG_BUFFER_BYTES,
                      registers::kTmsWindow, registers::kTmsLength);
}

} // extern "C"
