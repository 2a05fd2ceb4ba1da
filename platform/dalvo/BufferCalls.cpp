// BufferCalls.cpp: libDalvo.so's I2C and JTAG buffer calls. Mode 64 of the
// I2C buffer selects the EEPROM at 0xA0/0xA1, mode 0 of the JTAG buffers
// replaces their content; `option` must be 0 (docs/frames.md).
#include "CallLine.h"
#include "FrameFormat.h"
#include "MasterAccess.h"

using bench::CallLine;
using bench::Runtime;
using dalvo::ArrayUsable;
using dalvo::BufferRefName;
using dalvo::Reach;

namespace {

constexpr std::uint8_t kEepromReadAddress = 0xA1;

// The master behind `ref` when the call may go on; otherwise why not. The
// array is checked first, so nothing is read or written through a bad one.
PlxStatus Admit(const BufferRef *ref, bool arrayUsable, bool arrayNull, int32_t mode, int32_t expectedMode,
                bench::SimMaster *&master)
{
    if (ref == nullptr || (!arrayUsable && arrayNull))
        return PLX_STATUS_NULL_PARAM;
    const PlxStatus status = Reach(ref->master, master);
    if (status != PLX_STATUS_OK)
        return status;
    if (!arrayUsable || mode != expectedMode || ref->option != 0)
        return PLX_STATUS_INVALID_ARG;
    return PLX_STATUS_OK;
}

template <std::size_t N>
PlxStatus StoreBytes(const char *function, BufferRef *ref, int32_t mode, int32_t expectedMode, const uint8_t *bytes,
                     int32_t count, bench::ByteBuffer<N> &(bench::SimMaster::*buffer)())
{
    bench::SimMaster *sim = nullptr;
    const bool usable = ArrayUsable(bytes, count, N);
    const PlxStatus result = Admit(ref, usable, bytes == nullptr && count > 0, mode, expectedMode, sim);
    if (result == PLX_STATUS_OK)
        (sim->*buffer)().Assign(std::span(bytes, std::size_t(count)));
    Runtime &runtime = Runtime::Get();
    if (runtime.Recording()) {
        CallLine line(function);
        line.Text(BufferRefName(ref)).Signed(mode);
        if (usable)
            line.Bytes(bytes, count);
        else
            line.Text(bytes == nullptr ? "null" : "[not read]");
        runtime.Record(line.Signed(count).Status(result));
    }
    return result;
}

} // namespace

extern "C" {

PlxStatus I2cBufferRead(BufferRef *ref, int32_t mode, uint32_t *words, uint32_t count)
{
    bench::SimMaster *sim = nullptr;
    PlxStatus result = Admit(ref, words != nullptr, words == nullptr, mode, DALVO_I2C_MODE_EEPROM, sim);
    int written = 0;
    if (result == PLX_STATUS_OK) {
        written = bench::frame::EncodeI2cRead(kEepromReadAddress, count, std::span<std::uint32_t, DALVO_FRAME_WORDS>(words, DALVO_FRAME_WORDS));
        // A read of more bytes than a frame holds is cut to the largest that fits.
        if (count > std::uint32_t(bench::frame::kMaxI2cReadBytes))
            result = PLX_STATUS_INVALID_ARG;
    }
    Runtime &runtime = Runtime::Get();
    if (runtime.Recording()) {
        CallLine line("I2cBufferRead");
        line.Text(BufferRefName(ref)).Signed(mode);
        if (words != nullptr)
            line.Words(words, written);
        else
            line.Text("null");
        runtime.Record(line.Number(count).Status(result));
    }
    return result;
}

PlxStatus I2cBufferWrite(BufferRef *ref, int32_t mode, const uint8_t *bytes, int32_t count)
{
    return StoreBytes("I2cBufferWrite", ref, mode, DALVO_I2C_MODE_EEPROM, bytes, count, &bench::SimMaster::I2cBuffer);
}

PlxStatus JtagBufTDIWrite(BufferRef *ref, int32_t mode, const uint8_t *bytes, int32_t count)
{
    return StoreBytes("JtagBufTDIWrite", ref, mode, DALVO_JTAG_MODE_REPLACE, bytes, count, &bench::SimMaster::TdiBuffer);
}

PlxStatus JtagBufTMSWrite(BufferRef *ref, int32_t mode, const uint8_t *bytes, int32_t count)
{
    return StoreBytes("JtagBufTMSWrite", ref, mode, DALVO_JTAG_MODE_REPLACE, bytes, count, &bench::SimMaster::TmsBuffer);
}

} // extern "C"
