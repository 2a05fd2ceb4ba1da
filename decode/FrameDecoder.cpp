// FrameDecoder.cpp: frame words, receiver FIFO words and the status register
// decoded by the frame format of docs/frames.md.
#include "decode/FrameDecoder.h"

#include <algorithm>
#include <cstdio>

#include "rules/FrameLength.h"

namespace decode {

namespace {

// The format's constants (devices/DalvoFrame.h), and beside them the
// status bits (devices/Dalvo.h) in the decoder's types.
using namespace dalvo::frame;
constexpr std::uint32_t kPatchMask = 0x1FF; // bits 8-16, >> 8
constexpr std::uint32_t kCellFrameUnused = DALVO_FRAME_CELL_UNUSED_BITS;
// The I2C cell in which the master lets SDA go and samples it.
constexpr std::uint8_t kListen = kBit | kRelease | kSample | kData;

constexpr int kSlotDataCells = 8;
constexpr int kSlotCells = DALVO_FRAME_I2C_SLOT_CELLS;
constexpr int kJtagClocks = DALVO_FRAME_JTAG_BYTE_CELLS;

constexpr std::uint8_t kBufferFrameByte = DALVO_I2C_BUFFER_FRAME;

// Receiver FIFO words.
constexpr std::uint32_t kEmptyWord = DALVO_FIFO_EMPTY_WORD;
constexpr std::uint32_t kI2cBackMark = DALVO_RX_I2C_TAG, kI2cBackMask = DALVO_RX_I2C_TAG_MASK;
constexpr std::uint32_t kJtagBackMark = DALVO_RX_JTAG_TAG, kJtagBackMask = DALVO_RX_JTAG_TAG_MASK;
constexpr std::uint32_t kI2cSamplesMark = DALVO_RX_I2C_CELLS_TAG, kJtagSamplesMark = DALVO_RX_JTAG_CELLS_TAG;
constexpr std::uint32_t kTagMask = DALVO_RX_TAG_MASK;

// Status register.
constexpr std::uint32_t kStatusAck = DALVO_STATUS_ACK, kStatusNack = DALVO_STATUS_NACK;
constexpr std::uint32_t kStatusBusError = DALVO_STATUS_BUS_ERROR;
constexpr std::uint32_t kStatusRxOverflow = DALVO_STATUS_RX_OVERFLOW, kStatusTxOverflow = DALVO_STATUS_TX_OVERFLOW;
constexpr std::uint32_t kStatusBusy = DALVO_STATUS_BUSY;
constexpr int kRxLevelShift = DALVO_STATUS_RX_LEVEL_SHIFT, kTxLevelShift = DALVO_STATUS_TX_LEVEL_SHIFT;
constexpr std::uint32_t kLevelMask = DALVO_STATUS_LEVEL_MASK;
constexpr std::uint32_t kStatusKnown = kStatusAck | kStatusNack | kStatusBusError | kStatusRxOverflow |
                                       kStatusTxOverflow | kStatusBusy | (kLevelMask << kRxLevelShift) |
                                       (kLevelMask << kTxLevelShift);

std::string Hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.*X", digits, static_cast<unsigned>(value));
    return text;
}

bool IsI2c(FrameKind kind)
{
    return kind == FrameKind::I2cWrite || kind == FrameKind::I2cRead;
}

bool IsCellFrame(FrameKind kind) { return kind == FrameKind::I2cCells || kind == FrameKind::JtagCells; }

// Total words of the frame `header` starts, or 0 when it starts none.
int FrameLength(std::uint32_t header)
{
    const std::uint32_t kind = (header >> DALVO_FRAME_KIND_SHIFT) & DALVO_FRAME_KIND_MASK;
    const std::uint32_t payload = header & DALVO_FRAME_PAYLOAD_MASK;
    if ((header >> DALVO_FRAME_SIGNATURE_SHIFT) != kSignature || kind < DALVO_FRAME_I2C_WRITE ||
        kind > DALVO_FRAME_JTAG_CELLS || payload > kMaxPayloadWords)
        return 0;
    return kHeaderWords + static_cast<int>(payload);
}

I2cSlot MakeSlot(const std::uint8_t (&cells)[kSlotCells])
{
    I2cSlot slot;
    std::copy(std::begin(cells), std::end(cells), slot.cells);
    bool driven = true;
    bool read = true;
    std::uint8_t byte = 0;
    for (int i = 0; i < kSlotDataCells; ++i) {
        driven = driven && (cells[i] & ~kData) == kBit;
        read = read && cells[i] == kListen;
        byte = static_cast<std::uint8_t>(byte << 1 | (cells[i] & kData));
    }
    if (driven)
        slot.driven = byte;
    slot.read = read;
    const std::uint8_t ack = cells[kSlotDataCells];
    slot.ack = ack == kListen         ? I2cSlot::Ack::Listen
               : ack == kBit          ? I2cSlot::Ack::MasterAck
               : ack == (kBit | kData) ? I2cSlot::Ack::MasterNack
                                       : I2cSlot::Ack::Other;
    return slot;
}

// Walks the cells of one frame whose header is words[at], as the master
// checks them, and stops at the first that it refuses.
class FrameReader {
public:
    FrameReader(std::span<const std::uint32_t> words, std::size_t at) : m_words(words)
    {
        m_frame.at = at;
        m_frame.kind = static_cast<FrameKind>((words[at] >> 16) & 0xFF);
        m_frame.words = FrameLength(words[at]);
    }

    Frame Read()
    {
        const std::size_t at = m_frame.at;
        const std::size_t given = std::min<std::size_t>(m_words.size() - at, std::size_t(m_frame.words));
        if (given < kHeaderWords)
            return Fail(at + given, -1, "the frame ends before its length word");
        m_frame.count = static_cast<int>(m_words[at + 1] & kCountMask);
        m_frame.lengthPatch = m_words[at + 1] >> 8;
        if (IsCellFrame(m_frame.kind)) {
            m_frame.lengthPatch &= kPatchMask;
            m_frame.cellCount = static_cast<int>((m_words[at + 1] >> kCellCountShift) & kCellCountMask);
        }

        const int payload = m_frame.words - kHeaderWords;
        const int givenPayload = static_cast<int>(given) - kHeaderWords;
        for (int w = 0; w < givenPayload; ++w) {
            const std::uint32_t word = m_words[at + kHeaderWords + std::size_t(w)];
            // A zero word is padding alone, which no frame ends with.
            if (word == 0)
                return Fail(at + kHeaderWords + std::size_t(w), -1, "a payload word of padding only");
            for (int c = 0; c < kCellsPerWord; ++c) {
                m_word = at + kHeaderWords + std::size_t(w);
                m_cell = c;
                if (!Take(static_cast<std::uint8_t>(word >> (8 * c))))
                    return std::move(m_frame);
            }
        }
        if (givenPayload < payload)
            return Fail(at + given, -1,
                        "the frame ends before its payload: " + std::to_string(m_frame.words) + " words announced, " +
                            std::to_string(given) + " given");
        m_word = at + given - 1;
        m_cell = -1;
        return Finish();
    }

private:
    // Notes where the frame stops; returns it, taken out of the reader.
    Frame Fail(std::size_t word, int cell, std::string what)
    {
        Note(word, cell, std::move(what));
        return std::move(m_frame);
    }
    void Note(std::size_t word, int cell, std::string what)
    {
        m_frame.error = std::move(what);
        m_frame.errorWord = word;
        m_frame.errorCell = cell;
    }
    bool Refuse(std::string what)
    {
        Note(m_word, m_cell, std::move(what));
        return false;
    }

    bool Take(std::uint8_t cell)
    {
        if (cell == kPad) {
            m_padding = true;
            return true;
        }
        if (m_padding)
            return Refuse("cell " + Hex(cell, 2) + " after the padding");
        if ((cell & kCellTypeMask) != kBit && (cell & ~kCellTypeMask) != 0)
            return Refuse(Hex(cell, 2) + " is no cell");
        if (IsCellFrame(m_frame.kind))
            return TakeCell(cell);
        return IsI2c(m_frame.kind) ? TakeI2c(cell) : TakeJtag(cell);
    }

    // Any cell its kind takes, the samples grouped as the master groups them.
    bool TakeCell(std::uint8_t cell)
    {
        const bool i2c = m_frame.kind == FrameKind::I2cCells;
        if ((cell & kCellTypeMask) != kBit) {
            if (!i2c)
                return Refuse(Hex(cell, 2) + ": START and STOP belong to I2C");
        } else if ((cell & (i2c ? kTms : kRelease)) != 0) {
            return Refuse(Hex(cell, 2) + (i2c ? " is no I2C bit" : " is no JTAG bit"));
        } else if ((cell & kEndGroup) != 0 && (cell & kSample) == 0) {
            return Refuse(Hex(cell, 2) + ": E without S");
        } else if (i2c && (cell & kStopOnNack) != 0 && (cell & kSample) == 0) {
            return Refuse(Hex(cell, 2) + ": K without S");
        } else if ((cell & kSample) != 0 && (++m_samples == kGroupSamples || (cell & kEndGroup) != 0)) {
            ++m_replies;
            m_samples = 0;
        }
        m_frame.cells.push_back(cell);
        return true;
    }

    bool TakeI2c(std::uint8_t cell)
    {
        if (!m_frame.start) {
            if (cell != kStart)
                return Refuse("the I2C frame does not begin with START");
            m_frame.start = true;
            return true;
        }
        if (m_frame.stop)
            return Refuse("cell " + Hex(cell, 2) + " after STOP");
        if (cell == kStop) {
            if (m_slotFill != 0)
                return Refuse("STOP inside a byte slot (" + std::to_string(m_slotFill) + " of 9 cells)");
            m_frame.stop = true;
            return true;
        }
        if (cell == kStart)
            return Refuse("START inside the frame");
        if ((cell & (kTms | kReservedBits)) != 0)
            return Refuse(Hex(cell, 2) + " is no I2C bit");
        m_slot[m_slotFill++] = cell;
        if (m_slotFill == kSlotCells) {
            m_frame.slots.push_back(MakeSlot(m_slot));
            m_slotFill = 0;
        }
        return true;
    }

    bool TakeJtag(std::uint8_t cell)
    {
        if ((cell & kCellTypeMask) != kBit)
            return Refuse(Hex(cell, 2) + " is no JTAG bit");
        if ((cell & (kRelease | kReservedBits)) != 0)
            return Refuse(Hex(cell, 2) + " is no JTAG bit");
        const auto mask = static_cast<std::uint8_t>(1u << m_clock);
        if (cell & kTms)
            m_byte.tms |= mask;
        if (cell & kData)
            m_byte.tdi |= mask;
        if (cell & kSample)
            m_byte.sampled |= mask;
        if (++m_clock == kJtagClocks) {
            m_frame.jtag.push_back(m_byte);
            m_byte = {};
            m_clock = 0;
        }
        return true;
    }

    Frame Finish()
    {
        if (IsCellFrame(m_frame.kind)) {
            const int replies = m_replies + (m_samples > 0 ? 1 : 0);
            if ((m_words[m_frame.at + 1] & kCellFrameUnused) != 0)
                return Fail(m_frame.at + 1, -1, "the length word has bits 27-31 set");
            if (std::size_t(m_frame.cellCount) != m_frame.cells.size())
                return Fail(m_frame.at + 1, -1,
                            "the length word gives " + std::to_string(m_frame.cellCount) + " cells, the frame " +
                                std::to_string(m_frame.cells.size()));
            if (replies != m_frame.count)
                return Fail(m_frame.at + 1, -1,
                            "the length word gives " + std::to_string(m_frame.count) + " replies, the samples " +
                                std::to_string(replies));
            return std::move(m_frame);
        }
        std::size_t decoded;
        if (IsI2c(m_frame.kind)) {
            if (!m_frame.start)
                return Fail(m_word, m_cell, "the I2C frame does not begin with START");
            if (!m_frame.stop)
                return Fail(m_word, m_cell,
                            m_slotFill != 0 ? "the I2C frame ends inside a byte slot"
                                            : "the I2C frame does not end with STOP");
            decoded = m_frame.slots.size();
        } else {
            if (m_clock != 0)
                return Fail(m_word, m_cell,
                            "the JTAG frame ends inside a byte (" + std::to_string(m_clock) + " of 8 clocks)");
            decoded = m_frame.jtag.size();
        }
        if (decoded != std::size_t(m_frame.count))
            return Fail(m_frame.at + 1, -1,
                        "the length word gives " + std::to_string(m_frame.count) + " bytes, the cells " +
                            std::to_string(decoded));
        return std::move(m_frame);
    }

    std::span<const std::uint32_t> m_words;
    Frame m_frame;
    std::size_t m_word = 0;
    int m_cell = -1;
    bool m_padding = false;
    std::uint8_t m_slot[kSlotCells] = {};
    int m_slotFill = 0;
    JtagByte m_byte;
    int m_clock = 0;
    int m_samples = 0; // cell frames: the open group
    int m_replies = 0;
};

// A JTAG cell frame's clocks in order, one row per line: TMS, TDI and the
// clocks that sample TDO; a cell with no clock shows "-" in TMS and TDI.
std::string JtagCellsText(const std::vector<std::uint8_t> &cells)
{
    if (cells.empty())
        return "no clock";
    std::string tms = "TMS ", tdi = "TDI ", tdo = "TDO? ";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0 && i % kJtagClocks == 0) {
            tms += ' ';
            tdi += ' ';
            tdo += ' ';
        }
        const bool clock = (cells[i] & kNoClock) == 0;
        tms += !clock ? '-' : (cells[i] & kTms) ? '1' : '0';
        tdi += !clock ? '-' : (cells[i] & kData) ? '1' : '0';
        tdo += (cells[i] & kSample) ? '1' : '0';
    }
    return tms + ", " + tdi + ", " + tdo;
}

std::string SlotText(const I2cSlot &slot, bool first, FrameKind kind)
{
    std::string text;
    if (slot.driven) {
        text = Hex(*slot.driven, 2);
        if (first && kind == FrameKind::I2cWrite && *slot.driven == kBufferFrameByte)
            text += ":buffer";
        else if (first)
            text += (*slot.driven & 1) ? " R" : " W";
    } else if (slot.read) {
        text = "rd";
    } else {
        text = "[";
        for (int i = 0; i < kSlotDataCells; ++i)
            text += (i ? " " : "") + Hex(slot.cells[i], 2);
        text += "]";
    }
    switch (slot.ack) {
    case I2cSlot::Ack::Listen: return text + " ack?";
    case I2cSlot::Ack::MasterAck: return text + " ACK";
    case I2cSlot::Ack::MasterNack: return text + " NACK";
    case I2cSlot::Ack::Other: break;
    }
    return text + " [" + Hex(slot.cells[kSlotDataCells], 2) + "]";
}

// An I2C cell frame's events: START ("Sr" inside a transfer), STOP, and its
// bit cells nine at a time between them, read as the console's slots; bits
// that make no whole slot are shown as cells.
std::string I2cCellsText(const std::vector<std::uint8_t> &cells)
{
    std::string text;
    bool open = false;
    bool first = false;
    std::vector<std::uint8_t> bits;
    auto flush = [&] {
        std::size_t at = 0;
        for (; at + kSlotCells <= bits.size(); at += kSlotCells) {
            std::uint8_t slot[kSlotCells];
            for (int i = 0; i < kSlotCells; ++i)
                slot[i] = static_cast<std::uint8_t>(bits[at + std::size_t(i)] & ~(kEndGroup | kStopOnNack));
            text += " " + SlotText(MakeSlot(slot), first, FrameKind::I2cCells);
            first = false;
        }
        if (at < bits.size()) {
            text += " [";
            for (std::size_t i = at; i < bits.size(); ++i)
                text += (i > at ? " " : "") + Hex(bits[i], 2);
            text += "]";
        }
        bits.clear();
    };
    for (std::uint8_t cell : cells) {
        if (cell != kStart && cell != kStop) {
            bits.push_back(cell);
            continue;
        }
        flush();
        text += cell == kStop ? " P" : open ? " Sr" : " S";
        open = cell == kStart;
        first = open;
    }
    flush();
    return text.empty() ? "no cell" : text.substr(1);
}

std::string ClockOrder(std::uint8_t byte)
{
    std::string bits;
    for (int i = 0; i < kJtagClocks; ++i)
        bits += ((byte >> i) & 1) ? '1' : '0';
    return bits;
}

std::string JtagText(const std::vector<JtagByte> &bytes)
{
    if (bytes.empty())
        return "no clock";
    bool tdiShift = true; // TMS low, TDO sampled at every clock
    bool tmsWalk = true;  // TDI high, nothing sampled
    for (const JtagByte &b : bytes) {
        tdiShift = tdiShift && b.tms == 0 && b.sampled == 0xFF;
        tmsWalk = tmsWalk && b.tdi == 0xFF && b.sampled == 0;
    }
    std::string text;
    if (tdiShift) {
        text = "TDI";
        for (const JtagByte &b : bytes)
            text += " " + Hex(b.tdi, 2);
        return text + ", TMS 0, TDO?";
    }
    if (tmsWalk) {
        text = "TMS";
        for (const JtagByte &b : bytes)
            text += " " + Hex(b.tms, 2) + "=" + ClockOrder(b.tms);
        return text + ", TDI 1";
    }
    for (const JtagByte &b : bytes)
        text += (text.empty() ? "[TMS " : " [TMS ") + Hex(b.tms, 2) + " TDI " + Hex(b.tdi, 2) + " TDO? " +
                Hex(b.sampled, 2) + "]";
    return text;
}

std::string WordRange(std::size_t first, std::size_t count)
{
    if (count == 1)
        return "word " + std::to_string(first);
    return "words " + std::to_string(first) + "-" + std::to_string(first + count - 1);
}

std::string FrameLine(const Frame &frame)
{
    std::string line = WordRange(frame.at, std::size_t(frame.words)) + ": " + KindName(frame.kind) + ", ";
    if (frame.kind == FrameKind::I2cRead)
        line += "reads " + std::to_string(frame.ReadCount()) + " bytes";
    else if (IsCellFrame(frame.kind))
        line += std::to_string(frame.cellCount) + " cells, " + std::to_string(frame.count) +
                (frame.count == 1 ? " reply" : " replies");
    else
        line += std::to_string(frame.count) + (frame.count == 1 ? " byte" : " bytes");
    if (!frame.Ok())
        line += ", malformed";
    line += ": " + BusEvents(frame);
    if (frame.lengthPatch != 0)
        line += "; length patch 0x" + Hex(frame.lengthPatch << 8, 1);
    if (frame.Ok() && frame.kind == FrameKind::I2cWrite && !frame.slots.empty() &&
        frame.slots[0].driven == kBufferFrameByte)
        line += "; sends A0 and the I2C buffer's bytes";
    if (!frame.Ok()) {
        line += " -- stops at word " + std::to_string(frame.errorWord);
        if (frame.errorCell >= 0)
            line += " cell " + std::to_string(frame.errorCell);
        line += ": " + frame.error + "; the master drops word " + std::to_string(frame.at) + " (BUS_ERROR)";
    }
    return line;
}

} // namespace

std::vector<std::uint8_t> Frame::Bytes() const
{
    std::vector<std::uint8_t> bytes;
    if (IsCellFrame(kind))
        return bytes;
    if (IsI2c(kind)) {
        for (const I2cSlot &slot : slots) {
            if (slot.driven)
                bytes.push_back(*slot.driven);
            if (kind == FrameKind::I2cRead)
                break;
        }
    } else {
        for (const JtagByte &b : jtag)
            bytes.push_back(kind == FrameKind::JtagTdi ? b.tdi : b.tms);
    }
    return bytes;
}

int Frame::ReadCount() const
{
    int reads = 0;
    for (std::size_t i = 1; i < slots.size(); ++i)
        reads += slots[i].read ? 1 : 0;
    return reads;
}

std::vector<Item> DecodeFrameWords(std::span<const std::uint32_t> words)
{
    std::vector<Item> items;
    // Idle words and words that start no frame gather into one item a run.
    auto extend = [&items](Item::Type type, std::size_t at) {
        if (!items.empty() && items.back().type == type && items.back().at + items.back().count == at) {
            ++items.back().count;
            return;
        }
        Item item;
        item.type = type;
        item.at = at;
        item.count = 1;
        items.push_back(std::move(item));
    };
    std::size_t at = 0;
    while (at < words.size()) {
        if (words[at] == 0) {
            extend(Item::Type::Idle, at++);
            continue;
        }
        if (FrameLength(words[at]) == 0) {
            extend(Item::Type::NotAFrame, at++);
            continue;
        }
        Item item;
        item.type = Item::Type::Frame;
        item.at = at;
        item.frame = FrameReader(words, at).Read();
        // The master drops the header of a frame it refuses and looks at the
        // next word again.
        item.count = item.frame.Ok() ? std::size_t(item.frame.words) : 1;
        at += item.count;
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<std::uint32_t> ConsoleLengthPatch(FrameKind kind, int count)
{
    // The console's own rule, on a length word of zero.
    std::uint32_t words[2] = {0, 0};
    switch (kind) {
    case FrameKind::I2cWrite:
        if (count < 1)
            return std::nullopt;
        ApplyI2cLengthPatch(words, count);
        break;
    case FrameKind::JtagTdi:
    case FrameKind::JtagTms: ApplyJtagLengthPatch(words, count); break;
    case FrameKind::I2cRead:
    case FrameKind::I2cCells:
    case FrameKind::JtagCells: return std::nullopt;
    }
    return words[1] >> 8;
}

ReadBack DecodeReadBack(std::uint32_t word)
{
    ReadBack back;
    if (word == kEmptyWord) {
        back.type = ReadBack::Type::Empty;
    } else if ((word & kI2cBackMask) == kI2cBackMark) {
        back.type = ReadBack::Type::I2cByte;
        back.byte = static_cast<std::uint8_t>(word);
        back.nack = (word & 0x100) != 0;
    } else if ((word & kJtagBackMask) == kJtagBackMark) {
        back.type = ReadBack::Type::JtagTdo;
        back.byte = static_cast<std::uint8_t>(word);
    } else if ((word & kTagMask) == kI2cSamplesMark || (word & kTagMask) == kJtagSamplesMark) {
        const int samples = static_cast<int>((word >> DALVO_RX_SAMPLE_COUNT_SHIFT) & DALVO_RX_SAMPLE_COUNT_MASK);
        const std::uint32_t levels = word & DALVO_RX_SAMPLES_MASK;
        const bool i2c = (word & kTagMask) == kI2cSamplesMark;
        const std::uint32_t zeroBits = ~(kTagMask | DALVO_RX_SAMPLE_COUNT_MASK << DALVO_RX_SAMPLE_COUNT_SHIFT |
                                         DALVO_RX_SAMPLES_MASK | (i2c ? kPassedOver : 0));
        if (samples >= 1 && samples <= kGroupSamples && (word & zeroBits) == 0 && (levels >> samples) == 0) {
            back.type = i2c ? ReadBack::Type::I2cSamples : ReadBack::Type::JtagSamples;
            back.samples = samples;
            back.levels = levels;
            back.passedOver = (word & kPassedOver) != 0;
        }
    }
    return back;
}

Status DecodeStatus(std::uint32_t word)
{
    Status status;
    status.ack = (word & kStatusAck) != 0;
    status.nack = (word & kStatusNack) != 0;
    status.busError = (word & kStatusBusError) != 0;
    status.rxOverflow = (word & kStatusRxOverflow) != 0;
    status.txOverflow = (word & kStatusTxOverflow) != 0;
    status.busy = (word & kStatusBusy) != 0;
    status.rxLevel = static_cast<int>((word >> kRxLevelShift) & kLevelMask);
    status.txLevel = static_cast<int>((word >> kTxLevelShift) & kLevelMask);
    status.otherBits = word & ~kStatusKnown;
    return status;
}

std::string KindName(FrameKind kind)
{
    switch (kind) {
    case FrameKind::I2cWrite: return "I2C write";
    case FrameKind::I2cRead: return "I2C read";
    case FrameKind::JtagTdi: return "JTAG TDI";
    case FrameKind::JtagTms: return "JTAG TMS";
    case FrameKind::I2cCells: return "I2C cells";
    case FrameKind::JtagCells: return "JTAG cells";
    }
    return "unknown";
}

std::string BusEvents(const Frame &frame)
{
    if (frame.kind == FrameKind::I2cCells)
        return I2cCellsText(frame.cells);
    if (frame.kind == FrameKind::JtagCells)
        return JtagCellsText(frame.cells);
    if (!IsI2c(frame.kind))
        return JtagText(frame.jtag);
    std::string text = frame.start ? "S" : "";
    for (std::size_t i = 0; i < frame.slots.size(); ++i)
        text += " " + SlotText(frame.slots[i], i == 0, frame.kind);
    if (frame.stop)
        text += " P";
    return text;
}

std::vector<std::string> DescribeFrameWords(std::span<const std::uint32_t> words)
{
    std::vector<std::string> lines;
    for (const Item &item : DecodeFrameWords(words)) {
        switch (item.type) {
        case Item::Type::Idle: lines.push_back(WordRange(item.at, item.count) + ": idle (zero)"); break;
        case Item::Type::NotAFrame:
            lines.push_back(WordRange(item.at, item.count) + ": no frame header, skipped (BUS_ERROR)");
            break;
        case Item::Type::Frame: lines.push_back(FrameLine(item.frame)); break;
        }
    }
    if (lines.empty())
        lines.emplace_back("no words");
    return lines;
}

std::vector<std::string> DescribeReadBack(std::span<const std::uint32_t> words)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < words.size();) {
        const ReadBack back = DecodeReadBack(words[i]);
        std::string line = Hex(words[i], 8);
        switch (back.type) {
        case ReadBack::Type::Empty: {
            std::size_t run = 1;
            while (i + run < words.size() && words[i + run] == kEmptyWord)
                ++run;
            if (run > 1)
                line += " x " + std::to_string(run);
            lines.push_back(line + " empty");
            i += run;
            continue;
        }
        case ReadBack::Type::I2cByte: line += " " + Hex(back.byte, 2) + (back.nack ? " NACK" : " ACK"); break;
        case ReadBack::Type::JtagTdo: line += " TDO " + Hex(back.byte, 2); break;
        case ReadBack::Type::I2cSamples:
        case ReadBack::Type::JtagSamples:
            line += std::string(back.type == ReadBack::Type::I2cSamples ? " SDA " : " TDO ") +
                    std::to_string(back.samples) + (back.samples == 1 ? " sample " : " samples ") +
                    Hex(back.levels, (back.samples + 3) / 4) +
                    (back.passedOver ? " (passed over: the transfer had ended at a NACK)" : "");
            break;
        case ReadBack::Type::Other: line += " not a read-back word (loopback?)"; break;
        }
        lines.push_back(std::move(line));
        ++i;
    }
    return lines;
}

std::string DescribeStatus(std::uint32_t word)
{
    const Status status = DecodeStatus(word);
    std::string flags;
    auto add = [&flags](bool on, const char *name) {
        if (on)
            flags += (flags.empty() ? "" : " ") + std::string(name);
    };
    add(status.ack, "ACK");
    add(status.nack, "NACK");
    add(status.busError, "BUS_ERROR");
    add(status.rxOverflow, "RX_OVERFLOW");
    add(status.txOverflow, "TX_OVERFLOW");
    add(status.busy, "BUSY");
    std::string line = Hex(word, 2) + ": " + (flags.empty() ? "no flag" : flags) + ", receiver " +
                       std::to_string(status.rxLevel) + " words, emitter " + std::to_string(status.txLevel) +
                       " words";
    if (status.otherBits != 0)
        line += ", other bits 0x" + Hex(status.otherBits, 1);
    return line;
}

} // namespace decode
