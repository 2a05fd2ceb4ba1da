// FrameDecoderFuzz.cpp: fuzz target for the simulated master's frame
// decoder and engine. The input is taken twice: as frame words, decoded and
// fed to a master's emitter FIFO; and as a byte list, converted by the
// library's three conversions, whose frames must decode to the same bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "devices/Dalvo.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "platform/dalvo/FrameEncoder.h"
#include "platform/simcard/BusDevices.h"
#include "platform/simcard/FrameCells.h"
#include "platform/simcard/SimCard.h"
#include "platform/simcard/SimMaster.h"

namespace frame = bench::frame;

namespace {

// The conversion buffer is filled with this value before each call, so a word that no longer holds
// it was written by the conversion.
constexpr std::uint32_t kStale = 0xDEADBEEF;
// Bits 8-31 of the length word belong to the console's length patch; in a
// cell frame bits 8-16 (17-26 hold its cell count).
constexpr std::uint32_t kPatchBits = 0xFFFFFF00;
constexpr std::uint32_t kCellFramePatchBits = 0x0001FF00;

// Refused words are a valid outcome and end the check. An accepted frame must keep its length,
// count and cells within what its own words can hold, and must decode alike with every patch bit
// set.
void CheckDecodeOf(std::span<const std::uint32_t> words)
{
    auto decoded = std::make_unique<frame::Decoded>();
    // Decode gives an empty text for an accepted frame. The header words are read only after that,
    // since a short span may not hold them.
    if (!frame::Decode(words, *decoded).empty())
        return;
    // The span usually runs on past the frame, so the length may be below words.size() but never
    // above it.
    const int length = frame::FrameLength(words[0]);
    FUZZ_CHECK(length >= frame::kHeaderWords && length <= frame::kMaxWords && std::size_t(length) <= words.size(),
               "accepted a frame of %d words from %zu", length, words.size());
    FUZZ_CHECK(decoded->count == int(words[1] & frame::kCountMask), "count %d from length word %08X",
               decoded->count, words[1]);
    // This is an upper limit and not an equality, because padding in the payload words is not
    // counted as cells.
    const int cells = decoded->cellCount;
    FUZZ_CHECK(cells >= 0 && cells <= (length - frame::kHeaderWords) * frame::kCellsPerWord,
               "%d cells in %d payload words", cells, length - frame::kHeaderWords);
    for (int i = 0; i < cells; ++i)
        FUZZ_CHECK(decoded->cells[std::size_t(i)] != frame::kPad, "pad cell %d counted", i);

    // The master ignores the console's length patch.
    std::vector<std::uint32_t> patched(words.begin(), words.begin() + length);
    // The narrower mask leaves bits 17-26 alone: setting them would change the cell count itself,
    // and the comparison below would fail for a decoder that is right. The copy ends with the
    // frame, so this decode also has to do without the words that followed it.
    const bool cellFrame = decoded->kind == frame::Kind::I2cCells || decoded->kind == frame::Kind::JtagCells;
    patched[1] |= cellFrame ? kCellFramePatchBits : kPatchBits;
    auto again = std::make_unique<frame::Decoded>();
    FUZZ_CHECK(frame::Decode(patched, *again).empty() && again->count == decoded->count &&
                   again->cellCount == cells,
               "the length patch bits change the decoding");
}

// Words through a master's emitter FIFO, with an EEPROM, a sensor and a
// chain of two TAPs on its buses.
// Without HOLD the engine takes every word (a frame runs or the word is
// dropped); the FIFO levels stay bounded.
void CheckEngine(std::span<const std::uint32_t> words, std::uint32_t control, std::string_view eepromImage)
{
    const bench::BusTime instant;
    bench::SimMaster master(instant);
    // The raw input doubles as the EEPROM image, so the bytes that form the frames are also handed
    // to the device the frames can address.
    bench::AttachBusDevices(master, {{0x50, "24c02"}, {0x48, "lm75"}}, {{0x1DA15AFF, 4}, {std::nullopt, 5}},
                            eepromImage);
    // Only these two bits of the input's control byte get through; the checks below depend on no
    // other control setting.
    master.SetControl(control & (DALVO_CTRL_LOOPBACK | DALVO_CTRL_HOLD));
    std::size_t offered = 0;
    // Words go out in pieces of at most one frame buffer: 300 words make one piece of 256 and one
    // of 44. Pieces need not start where a frame starts.
    for (std::size_t at = 0; at < words.size(); at += DALVO_FRAME_WORDS) {
        const auto chunk = words.subspan(at, std::min<std::size_t>(DALVO_FRAME_WORDS, words.size() - at));
        master.Emit(chunk);
        offered += chunk.size();
    }
    // Read once after the last Emit and before TakeReceived, so both levels describe the FIFOs
    // with nothing yet taken out.
    const std::uint32_t status = master.Status();
    const std::uint32_t txLevel = (status >> DALVO_STATUS_TX_LEVEL_SHIFT) & DALVO_STATUS_LEVEL_MASK;
    const std::uint32_t rxLevel = (status >> DALVO_STATUS_RX_LEVEL_SHIFT) & DALVO_STATUS_LEVEL_MASK;
    FUZZ_CHECK(txLevel <= DALVO_EMITTER_FIFO_WORDS && rxLevel <= DALVO_RECEIVER_FIFO_WORDS,
               "FIFO levels %u and %u above their depth", txLevel, rxLevel);
    // Under HOLD nothing leaves the emitter FIFO, so its level is exact. Filling it to the last
    // word is no overflow; one word more is. The loopback check is skipped because no word has
    // been passed on.
    if ((control & DALVO_CTRL_HOLD) != 0) {
        FUZZ_CHECK(txLevel == std::min<std::size_t>(offered, DALVO_EMITTER_FIFO_WORDS),
                   "HOLD keeps %u of %zu words", txLevel, offered);
        FUZZ_CHECK(((status & DALVO_STATUS_TX_OVERFLOW) != 0) == (offered > DALVO_EMITTER_FIFO_WORDS),
                   "TX_OVERFLOW after %zu words", offered);
        return;
    }
    FUZZ_CHECK(txLevel == 0, "%u words left in the emitter FIFO without HOLD", txLevel);
    // When more words are sent than the receiver FIFO holds, the level stops at its depth and the
    // earliest words are the ones kept, which is why the comparison starts at words[0].
    if ((control & DALVO_CTRL_LOOPBACK) != 0) {
        FUZZ_CHECK(rxLevel == std::min<std::size_t>(offered, DALVO_RECEIVER_FIFO_WORDS),
                   "loopback returns %u of %zu words", rxLevel, offered);
        std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> back{};
        for (std::uint32_t &word : back)
            word = master.TakeReceived();
        // The loop above takes a full read block even if fewer words were sent; only the words
        // that were sent are compared.
        for (std::size_t i = 0; i < std::min(back.size(), offered); ++i)
            FUZZ_CHECK(back[i] == words[i], "loopback word %zu is %08X, %08X was sent", i, back[i], words[i]);
    }
}

using Conversion = int32_t (*)(const uint8_t *, uint32_t *, int32_t);

// The bytes each cell of a decoded frame carries, by the frame's kind.
std::vector<std::uint8_t> BytesOf(const frame::Decoded &decoded)
{
    std::vector<std::uint8_t> bytes(std::size_t(decoded.count), 0);
    const bool i2c = decoded.kind == frame::Kind::I2cWrite;
    for (int b = 0; b < decoded.count; ++b) {
        for (int bit = 0; bit < 8; ++bit) {
            if (i2c) {
                // One cell precedes the first byte's slot, and bits come highest first: 0xA0 has
                // its data set in cells 1 and 3. The masked value is shifted as it is, which
                // relies on kData being bit 0.
                const std::uint8_t cell = decoded.cells[std::size_t(1 + b * frame::kI2cSlotCells + bit)];
                bytes[std::size_t(b)] |= std::uint8_t((cell & frame::kData) << (7 - bit));
            } else {
                // JTAG cells have no leading cell and come lowest bit first: 0x05 has its line set
                // in cells 0 and 2.
                const std::uint8_t cell = decoded.cells[std::size_t(b * frame::kJtagByteCells + bit)];
                const std::uint8_t line = decoded.kind == frame::Kind::JtagTdi ? frame::kData : frame::kTms;
                bytes[std::size_t(b)] |= std::uint8_t(((cell & line) != 0 ? 1 : 0) << bit);
            }
        }
    }
    return bytes;
}

void CheckConversion(Conversion convert, frame::Kind kind, int maxBytes, const std::uint8_t *data, std::size_t size)
{
    // A heap block of exactly the interface's 256 words: a word written past
    // it is an AddressSanitizer report.
    auto words = std::make_unique<std::uint32_t[]>(DALVO_FRAME_WORDS);
    std::fill_n(words.get(), DALVO_FRAME_WORDS, kStale);
    // The count passed on is not cut to maxBytes, so long inputs test the conversion's own limit.
    // The cap keeps the cast within int32_t.
    const int32_t count = int32_t(std::min<std::size_t>(size, 100000));
    const int32_t written = convert(data, words.get(), count);

    const std::uint32_t n = std::uint32_t(std::min<int32_t>(count, maxBytes));
    const std::uint32_t expected = kind == frame::Kind::I2cWrite ? DALVO_FRAME_I2C_WRITE_WORDS(n) : DALVO_FRAME_JTAG_WORDS(n);
    // Checked before the result serves as a loop start and a span size, where a negative value
    // would reach outside the buffer.
    FUZZ_CHECK(written >= 0 && std::uint32_t(written) == expected && written <= DALVO_FRAME_WORDS,
               "%u bytes give %d words, %u expected", n, written, expected);
    for (int i = written; i < DALVO_FRAME_WORDS; ++i)
        FUZZ_CHECK(words[std::size_t(i)] == kStale, "word %d past the frame was written", i);

    auto decoded = std::make_unique<frame::Decoded>();
    const std::string_view error = frame::Decode(std::span(words.get(), std::size_t(written)), *decoded);
    FUZZ_CHECK(error.empty(), "the master refuses a converted frame: %.*s", int(error.size()), error.data());
    FUZZ_CHECK(decoded->kind == kind && decoded->count == int(n), "decoded kind %d count %d", int(decoded->kind),
               decoded->count);
    FUZZ_CHECK(BytesOf(*decoded) == std::vector<std::uint8_t>(data, data + n), "the frame carries other bytes");
}

// The first byte is the address and the next two the count, low byte first: 2C 01 asks for 300
// bytes. With two bytes of input the high byte is 0.
void CheckI2cRead(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return;
    const std::uint8_t address = data[0];
    const std::uint32_t count = data[1] | (size > 2 ? std::uint32_t(data[2]) << 8 : 0);
    std::array<std::uint32_t, frame::kMaxWords> words{};
    const int written = dalvo::EncodeI2cRead(address, count, words);
    const std::uint32_t n = std::min<std::uint32_t>(count, frame::kMaxI2cReadBytes);
    FUZZ_CHECK(written >= 0 && std::uint32_t(written) == DALVO_FRAME_I2C_READ_WORDS(n),
               "I2C read of %u bytes gives %d words", n, written);
    auto decoded = std::make_unique<frame::Decoded>();
    // The decoded count is one above the bytes read: a read of 2 bytes decodes as count 3.
    FUZZ_CHECK(frame::Decode(std::span(words.data(), std::size_t(written)), *decoded).empty() &&
                   decoded->kind == frame::Kind::I2cRead && decoded->count == int(n) + 1,
               "the master refuses the I2C read of %u bytes", n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::vector<std::uint32_t> words = AsWords(data, size);
    // Each word position is tried as the start of a frame, so a valid frame is found even behind
    // words that are refused.
    for (std::size_t at = 0; at < words.size(); ++at)
        CheckDecodeOf(std::span(words).subspan(at));
    // The last byte also stays part of the input, so changing it can alter the words or the EEPROM
    // image as well as the mode.
    const std::uint32_t control = size > 0 ? data[size - 1] : 0;
    CheckEngine(words, control, std::string_view(reinterpret_cast<const char *>(data), size));

    CheckConversion(&I2ctoDalvo, frame::Kind::I2cWrite, frame::kMaxI2cWriteBytes, data, size);
    CheckConversion(&TditoDalvo, frame::Kind::JtagTdi, frame::kMaxJtagBytes, data, size);
    CheckConversion(&TmstoDalvo, frame::Kind::JtagTms, frame::kMaxJtagBytes, data, size);
    CheckI2cRead(data, size);
    return 0;
}
