// BusDecoderFuzz.cpp: fuzz target for the decoder of rules/ (the Bus log's
// and mastertest-cli's). The input is taken as words and as a byte list:
// - arbitrary words: the items cover every word once, in order, and the
//   decoder accepts a frame exactly where the simulated master runs one;
// - the byte list through the three conversions and the buffer read: each
//   frame decodes back to the bytes that built it;
// - the bytes as cells for the cell frame builder: its frames run, and the
//   replies hold the samples it counted.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "decode/FrameDecoder.h"
#include "devices/Dalvo.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "platform/dalvo/FrameEncoder.h"
#include "platform/simcard/BusDevices.h"
#include "platform/simcard/FrameCells.h"
#include "platform/simcard/SimCard.h"
#include "rules/CellFrames.h"

namespace {

void CheckWords(std::span<const std::uint32_t> words)
{
    std::size_t next = 0;
    for (const decode::Item &item : decode::DecodeFrameWords(words)) {
        FUZZ_CHECK(item.at == next && item.count >= 1 && item.at + item.count <= words.size(),
                   "item at %zu of %zu words, %zu expected", item.at, item.count, next);
        next = item.at + item.count;
        if (item.type != decode::Item::Type::Frame)
            continue;
        const decode::Frame &frame = item.frame;
        auto master = std::make_unique<bench::frame::Decoded>();
        const bool runs = bench::frame::Decode(words.subspan(item.at), *master).empty();
        FUZZ_CHECK(runs == frame.Ok(), "at word %zu the master %s the frame, the decoder says \"%s\"", item.at,
                   runs ? "runs" : "refuses", frame.error.c_str());
        FUZZ_CHECK(frame.Ok() || (frame.errorWord >= item.at && frame.errorWord <= item.at + std::size_t(frame.words)),
                   "stops at word %zu, outside the frame at %zu", frame.errorWord, item.at);
        if (frame.Ok())
            FUZZ_CHECK(frame.count == master->count, "count %d, the master's %d", frame.count, master->count);
        if (frame.Ok() && !frame.cells.empty())
            FUZZ_CHECK(frame.cells.size() == std::size_t(master->cellCount) &&
                           std::equal(frame.cells.begin(), frame.cells.end(), master->cells.begin()),
                       "a cell frame's cells differ from the master's");
        (void)decode::BusEvents(frame);
    }
    FUZZ_CHECK(next == words.size(), "items end at %zu of %zu words", next, words.size());
    (void)decode::DescribeFrameWords(words);
    (void)decode::DescribeReadBack(words);
    for (const std::uint32_t word : words)
        (void)decode::DescribeStatus(word);
}

using Conversion = int32_t (*)(const uint8_t *, uint32_t *, int32_t);

void CheckConversion(Conversion convert, decode::FrameKind kind, const std::uint8_t *data, std::size_t size)
{
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    const int32_t written = convert(data, words.data(), int32_t(std::min<std::size_t>(size, 100000)));
    const auto items = decode::DecodeFrameWords(std::span(words.data(), std::size_t(written)));
    FUZZ_CHECK(items.size() == 1 && items[0].type == decode::Item::Type::Frame && items[0].frame.Ok(),
               "a converted frame of %d words does not decode whole", written);
    const decode::Frame &frame = items[0].frame;
    const std::vector<std::uint8_t> bytes = frame.Bytes();
    FUZZ_CHECK(frame.kind == kind && bytes.size() <= size && std::equal(bytes.begin(), bytes.end(), data),
               "%s frame of %zu bytes decodes to other bytes", decode::KindName(kind).c_str(), bytes.size());
}

void CheckI2cRead(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return;
    const std::uint32_t count = data[1] % (DALVO_FRAME_MAX_I2C_READ_BYTES + 1);
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    const int written = dalvo::EncodeI2cRead(data[0], count, words);
    const auto items = decode::DecodeFrameWords(std::span(words.data(), std::size_t(written)));
    FUZZ_CHECK(items.size() == 1 && items[0].frame.Ok() && items[0].frame.ReadCount() == int(count) &&
                   items[0].frame.Bytes() == std::vector<std::uint8_t>{data[0]},
               "the read of %u bytes at %02X does not decode back", count, data[0]);
}

// The bytes as cells for the builder (the first byte picks the bus): every
// frame it cuts is whole for both decoders and the master, holds at most 256
// words, and the master's replies carry the samples the builder counted.
void CheckCellBuilder(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return;
    const frame::CellKind kind = (data[0] & 1) != 0 ? frame::CellKind::I2c : frame::CellKind::Jtag;
    frame::CellFrames cells(kind, 3 + data[0] % 254);
    for (std::size_t i = 1; i < size; ++i)
        (void)cells.Append(data[i]); // refused cells are left out
    const bench::BusTime instant;
    bench::SimMaster master(instant);
    bench::AttachBusDevices(master, {{0x50, "24c02"}}, {{0x1DA15AFF, 4}}, {});
    std::vector<std::uint32_t> replies;
    for (const std::vector<std::uint32_t> &words : cells.Take()) {
        FUZZ_CHECK(words.size() <= DALVO_FRAME_WORDS, "a frame of %zu words", words.size());
        const auto items = decode::DecodeFrameWords(words);
        FUZZ_CHECK(items.size() == 1 && items[0].frame.Ok(), "the decoder refuses a built frame: %s",
                   items.empty() ? "" : items[0].frame.error.c_str());
        master.Emit(words);
        while (master.Status() >> DALVO_STATUS_RX_LEVEL_SHIFT & DALVO_STATUS_LEVEL_MASK)
            replies.push_back(master.TakeReceived());
        FUZZ_CHECK((master.Status() & DALVO_STATUS_BUS_ERROR) == 0, "the master refuses a built frame");
    }
    const std::vector<int> &expected = cells.ReplySamples();
    FUZZ_CHECK(replies.size() == expected.size(), "%zu replies, %zu expected", replies.size(), expected.size());
    std::vector<bool> samples;
    FUZZ_CHECK(frame::CellFrames::Samples(kind, replies, samples).empty(), "a reply the builder cannot read");
    std::size_t total = 0;
    for (int n : expected)
        total += std::size_t(n);
    FUZZ_CHECK(samples.size() == total, "%zu samples, %zu expected", samples.size(), total);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CheckWords(AsWords(data, size));
    CheckConversion(&I2ctoDalvo, decode::FrameKind::I2cWrite, data, size);
    CheckConversion(&TditoDalvo, decode::FrameKind::JtagTdi, data, size);
    CheckConversion(&TmstoDalvo, decode::FrameKind::JtagTms, data, size);
    CheckI2cRead(data, size);
    CheckCellBuilder(data, size);
    return 0;
}
