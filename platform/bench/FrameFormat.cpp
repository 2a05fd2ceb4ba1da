// FrameFormat.cpp: frame encoding and decoding.
#include "platform/bench/FrameFormat.h"

#include <algorithm>

namespace bench::frame {

namespace {

// Turns byte lists into frame words and frame words back into checked cells. Each encoder hands
// its cells one by one to a CellWriter, which packs them four to a word; Finish comes last,
// because the payload length in the header is known only once the last cell is in. Decode goes the
// other way: FrameLength accepts the header, the pads are dropped, and CheckI2cCells or
// CheckJtagCells compares the cells with the byte count. Both checks rely on Decode having filled
// the kind, count and cells first.
constexpr std::uint8_t kI2cDataCell = kBit;                                // + kData for a 1
constexpr std::uint8_t kI2cListenCell = kBit | kRelease | kSample | kData; // released and sampled

// Collects cells into payload words, cell 0 in bits 7-0 of word 2.
class CellWriter {
public:
    explicit CellWriter(Words words) : m_words(words) {}
    void Put(std::uint8_t cell)
    {
        // Cell 5 goes to word 2 + 5 / 4 = 3 at shift 8 * (5 % 4) = 8. The encoders' cuts to the
        // byte maxima are what keep this index inside kMaxWords.
        const int word = kHeaderWords + m_count / kCellsPerWord;
        const int shift = 8 * (m_count % kCellsPerWord);
        // A payload word is cleared at its first cell, so old buffer contents do not matter and
        // unused places in the last word read as kPad.
        if (shift == 0)
            m_words[word] = 0;
        m_words[word] |= std::uint32_t{cell} << shift;
        ++m_count;
    }
    // Writes the header and the length word; returns the frame's words.
    int Finish(Kind kind, int count)
    {
        // Rounds up: a one-byte write has 9 + 2 = 11 cells, so 3 payload words, header 0xDA010003
        // and a returned length of 5.
        const int payload = (m_count + kCellsPerWord - 1) / kCellsPerWord;
        m_words[0] = (kSignature << 24) | (std::uint32_t(kind) << 16) | std::uint32_t(payload);
        m_words[1] = std::uint32_t(count) & kCountMask;
        return kHeaderWords + payload;
    }

private:
    Words m_words;
    int m_count = 0;
};

// The most significant bit goes out first; the ninth cell releases SDA so that the device's
// acknowledge can be sampled.
void PutI2cByte(CellWriter &out, std::uint8_t byte)
{
    for (int bit = 7; bit >= 0; --bit)
        out.Put(kI2cDataCell | ((byte >> bit) & 1));
    out.Put(kI2cListenCell);
}

bool IsKnownKind(std::uint32_t kind) { return kind >= 1 && kind <= 4; }

bool IsI2c(Kind kind) { return kind == Kind::I2cWrite || kind == Kind::I2cRead; }

std::string_view CheckI2cCells(const Decoded &frame)
{
    const int n = frame.cellCount;
    if (n < 2 || frame.cells[0] != kStart)
        return "I2C frame does not begin with START";
    if (frame.cells[n - 1] != kStop)
        return "I2C frame does not end with STOP";
    if ((n - 2) % kI2cSlotCells != 0)
        return "I2C frame holds an incomplete byte slot";
    if ((n - 2) / kI2cSlotCells != frame.count)
        return "I2C frame's byte count disagrees with its cells";
    for (int i = 1; i < n - 1; ++i) {
        const std::uint8_t cell = frame.cells[i];
        // Only bit cells may stand between the two ends, so a second START inside the frame is
        // refused as well.
        if ((cell & kCellTypeMask) != kBit || (cell & (kTms | kReservedBits)) != 0)
            return "I2C frame holds a cell that is no I2C bit";
    }
    return {};
}

std::string_view CheckJtagCells(const Decoded &frame)
{
    if (frame.cellCount != frame.count * kJtagByteCells)
        return "JTAG frame's byte count disagrees with its cells";
    for (int i = 0; i < frame.cellCount; ++i) {
        const std::uint8_t cell = frame.cells[i];
        if ((cell & kCellTypeMask) != kBit || (cell & (kRelease | kReservedBits)) != 0)
            return "JTAG frame holds a cell that is no JTAG bit";
    }
    return {};
}

} // namespace

int EncodeI2cWrite(std::span<const std::uint8_t> bytes, Words words)
{
    const auto n = std::min<std::size_t>(bytes.size(), kMaxI2cWriteBytes);
    CellWriter out(words);
    out.Put(kStart);
    for (std::size_t i = 0; i < n; ++i)
        PutI2cByte(out, bytes[i]);
    out.Put(kStop);
    return out.Finish(Kind::I2cWrite, int(n));
}

int EncodeI2cRead(std::uint8_t address, std::uint32_t count, Words words)
{
    const auto n = std::min<std::uint32_t>(count, kMaxI2cReadBytes);
    CellWriter out(words);
    out.Put(kStart);
    PutI2cByte(out, address);
    for (std::uint32_t i = 0; i < n; ++i) {
        for (int bit = 0; bit < 8; ++bit)
            out.Put(kI2cListenCell);
        // The master acknowledges every byte but the last.
        out.Put(kI2cDataCell | (i + 1 == n ? kData : 0));
    }
    out.Put(kStop);
    // The address slot counts as a byte: reading 3 bytes gives count 4 and 1 + 9 * 4 + 1 = 38
    // cells.
    return out.Finish(Kind::I2cRead, int(n) + 1);
}

int EncodeJtag(Kind kind, std::span<const std::uint8_t> bytes, Words words)
{
    const auto n = std::min<std::size_t>(bytes.size(), kMaxJtagBytes);
    CellWriter out(words);
    for (std::size_t i = 0; i < n; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool one = ((bytes[i] >> bit) & 1) != 0;
            // TDI frames sample TDO at every bit and keep TMS low; TMS frames sample nothing.
            if (kind == Kind::JtagTdi)
                out.Put(kBit | kSample | (one ? kData : 0));
            else
                out.Put(kBit | kData | (one ? kTms : 0)); // TDI idles high
        }
    }
    return out.Finish(kind, int(n));
}

int FrameLength(std::uint32_t header)
{
    const std::uint32_t payload = header & 0xFFFF;
    // Kinds 5 and 6 also give 0 here, so Decode reports no header for them. The payload limit
    // keeps the cells within Decoded::cells.
    if ((header >> 24) != kSignature || !IsKnownKind((header >> 16) & 0xFF) || payload > kMaxPayloadWords)
        return 0;
    return kHeaderWords + int(payload);
}

std::string_view Decode(std::span<const std::uint32_t> words, Decoded &out)
{
    const int length = words.empty() ? 0 : FrameLength(words[0]);
    if (length == 0)
        return "no frame header";
    // An accepted header gives a length of at least 2, so past this test words[1] can be read too.
    if (int(words.size()) < length)
        return "frame ends before its payload";
    out.kind = Kind((words[0] >> 16) & 0xFF);
    out.count = int(words[1] & kCountMask);
    const int cells = (length - kHeaderWords) * kCellsPerWord;
    out.cellCount = 0;
    bool padding = false;
    for (int i = 0; i < cells; ++i) {
        const auto cell = std::uint8_t(words[kHeaderWords + i / kCellsPerWord] >> (8 * (i % kCellsPerWord)));
        if (cell == kPad) {
            padding = true;
            continue;
        }
        if (padding)
            return "frame has a cell after its padding";
        // Low bits mean something only in a bit cell: 0x81 is refused, and so is 0x05, which has
        // the type bits of a pad but is not kPad.
        if ((cell & kCellTypeMask) != kBit && (cell & ~kCellTypeMask) != 0)
            return "frame holds an unknown cell";
        out.cells[out.cellCount++] = cell;
    }
    // Pads may only fill up the last word: 11 cells need (11 + 3) / 4 = 3 payload words, so a
    // header that says 4 is refused.
    if ((out.cellCount + kCellsPerWord - 1) / kCellsPerWord != length - kHeaderWords)
        return "frame has a payload word of padding only";
    return IsI2c(out.kind) ? CheckI2cCells(out) : CheckJtagCells(out);
}

} // namespace bench::frame
