// Conversions.cpp: libDalvo.so's conversions of I2C and JTAG byte lists into
// frame words (docs/frames.md). They need no card.
#include <algorithm>

#include "platform/bench/Runtime.h"
#include "platform/dalvo/FrameEncoder.h"
#include "platform/record/CallLine.h"

namespace {

using Encoder = int (*)(std::span<const std::uint8_t>, dalvo::FrameWords);

int32_t Convert(const char *function, Encoder encode, int maxBytes, const uint8_t *bytes, uint32_t *words,
                int32_t count)
{
    int32_t written = 0;
    // Only the bytes that fit a frame are read.
    const int32_t used = std::clamp(count, 0, maxBytes);
    // An empty list may come without bytes.
    if ((bytes != nullptr || count == 0) && words != nullptr && count >= 0)
        written = encode(std::span(bytes, std::size_t(used)), dalvo::FrameWords(words, DALVO_FRAME_WORDS));
    // No card: recorded by the default bench.
    bench::Recorder &calls = bench::Runtime::Get().Calls();
    if (calls.Recording()) {
        bench::CallLine line(calls, function);
        if ((bytes != nullptr || count == 0) && count >= 0)
            line.Bytes(bytes, used);
        else
            line.Text(bytes == nullptr ? "null" : "[not read]");
        if (words != nullptr)
            line.Words(words, written);
        else
            line.Text("null");
        calls.Record(line.Signed(count).Count(written));
    }
    return written;
}

int EncodeTdi(std::span<const std::uint8_t> bytes, dalvo::FrameWords words)
{
    return dalvo::EncodeJtag(DALVO_FRAME_JTAG_TDI, bytes, words);
}

int EncodeTms(std::span<const std::uint8_t> bytes, dalvo::FrameWords words)
{
    return dalvo::EncodeJtag(DALVO_FRAME_JTAG_TMS, bytes, words);
}

} // namespace

extern "C" {

int32_t I2ctoDalvo(const uint8_t *bytes, uint32_t *words, int32_t count)
{
    return Convert("I2ctoDalvo", &dalvo::EncodeI2cWrite, DALVO_FRAME_MAX_I2C_WRITE_BYTES, bytes, words, count);
}

int32_t TditoDalvo(const uint8_t *bytes, uint32_t *words, int32_t count)
{
    return Convert("TditoDalvo", &EncodeTdi, DALVO_FRAME_MAX_JTAG_BYTES, bytes, words, count);
}

int32_t TmstoDalvo(const uint8_t *bytes, uint32_t *words, int32_t count)
{
    return Convert("TmstoDalvo", &EncodeTms, DALVO_FRAME_MAX_JTAG_BYTES, bytes, words, count);
}

} // extern "C"
