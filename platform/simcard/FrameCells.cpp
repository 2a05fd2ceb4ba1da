// FrameCells.cpp: frames checked and unpacked into cells.
#include "platform/simcard/FrameCells.h"

namespace bench::frame {

namespace {

// The type bits of a word's four cells, and their value when all four are
// clock cells.
constexpr std::uint32_t kFourCellTypes = 0x01010101u * kCellTypeMask;
constexpr std::uint32_t kFourBits = 0x01010101u * kBit;
static_assert(kCellsPerWord == 4);

// Checks the words of one frame and unpacks them into cells of one byte each. FrameLength needs
// only the header and gives the number of words to gather; Decode calls it again, drops the
// padding, refuses malformed cells and passes the result to the check that fits the frame's kind.
// Those checks compare the counts claimed in the length word with the cells found. An empty result
// means the frame passed; after any other, `out` may be partly filled.
bool IsKnownKind(std::uint32_t kind) { return kind >= DALVO_FRAME_I2C_WRITE && kind <= DALVO_FRAME_JTAG_CELLS; }

bool IsCellFrame(Kind kind) { return kind == Kind::I2cCells || kind == Kind::JtagCells; }

// Covers only the two byte-slot kinds; I2cCells has looser rules and is sorted out earlier by
// IsCellFrame.
bool IsI2c(Kind kind) { return kind == Kind::I2cWrite || kind == Kind::I2cRead; }

std::string_view CheckI2cCells(const Decoded &frame)
{
    const int n = frame.cellCount;
    // The size test comes first so that the first and last cells exist. START and STOP alone pass,
    // with a byte count of 0.
    if (n < 2 || frame.cells[0] != kStart)
        return "I2C frame does not begin with START";
    if (frame.cells[n - 1] != kStop)
        return "I2C frame does not end with STOP";
    // Must precede the division below, which would silently round an incomplete slot away.
    if ((n - 2) % kI2cSlotCells != 0)
        return "I2C frame holds an incomplete byte slot";
    if ((n - 2) / kI2cSlotCells != frame.count)
        return "I2C frame's byte count disagrees with its cells";
    // Only data bits may stand between the two ends, so a repeated START is possible only in a
    // cell frame.
    for (int i = 1; i < n - 1; ++i) {
        const std::uint8_t cell = frame.cells[i];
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

// Any cell the kind takes, in any order; the length word's counts must
// agree with the cells: the replies as the master groups the samples (a
// group closes at E, at its 16th sample and at the frame's end).
std::string_view CheckCellFrame(const Decoded &frame, std::uint32_t lengthWord)
{
    if ((lengthWord & DALVO_FRAME_CELL_UNUSED_BITS) != 0)
        return "cell frame's length word has bits 27-31 set";
    if (int((lengthWord >> DALVO_FRAME_CELLS_SHIFT) & DALVO_FRAME_CELLS_MASK) != frame.cellCount)
        return "cell frame's cell count disagrees with its cells";
    const bool i2c = frame.kind == Kind::I2cCells;
    int replies = 0;
    int samples = 0;
    for (int i = 0; i < frame.cellCount; ++i) {
        const std::uint8_t cell = frame.cells[std::size_t(i)];
        if ((cell & kCellTypeMask) != kBit) {
            if (!i2c)
                return "JTAG cell frame holds START or STOP";
            continue;
        }
        if ((cell & (i2c ? kTms : kRelease)) != 0)
            return i2c ? "I2C cell frame holds a JTAG bit" : "JTAG cell frame holds an I2C bit";
        if ((cell & kSample) == 0) {
            if ((cell & kEndGroup) != 0)
                return "cell frame holds E without S";
            if (i2c && (cell & kStopOnNack) != 0)
                return "I2C cell frame holds K without S";
            continue;
        }
        if (++samples == kGroupSamples || (cell & kEndGroup) != 0) {
            ++replies;
            samples = 0;
        }
    }
    replies += samples > 0 ? 1 : 0;
    if (replies != frame.count)
        return "cell frame's reply count disagrees with its samples";
    return {};
}

} // namespace

int FrameLength(std::uint32_t header)
{
    // This bound on the payload is what limits the cells Decode stores; Decode tests no index of
    // its own, so the array in Decoded must hold kMaxPayloadWords full words.
    const std::uint32_t payload = header & DALVO_FRAME_PAYLOAD_MASK;
    if ((header >> DALVO_FRAME_SIGNATURE_SHIFT) != kSignature ||
        !IsKnownKind((header >> DALVO_FRAME_KIND_SHIFT) & DALVO_FRAME_KIND_MASK) || payload > kMaxPayloadWords)
        return 0;
    return kHeaderWords + int(payload);
}

std::string_view Decode(std::span<const std::uint32_t> words, Decoded &out)
{
    const int length = words.empty() ? 0 : FrameLength(words[0]);
    if (length == 0)
        return "no frame header";
    if (int(words.size()) < length)
        return "frame ends before its payload";
    out.kind = Kind((words[0] >> DALVO_FRAME_KIND_SHIFT) & DALVO_FRAME_KIND_MASK);
    out.count = int(words[1] & kCountMask);
    // Counted in a local: a count kept in `out` would be stored and read
    // again after every cell, since the cells' bytes may alias it.
    int count = 0;
    bool padding = false;
    for (int w = kHeaderWords; w < length; ++w) {
        const std::uint32_t word = words[std::size_t(w)];
        // Most words hold four clock cells: each is known and none pads.
        if (!padding && (word & kFourCellTypes) == kFourBits) {
            for (int b = 0; b < kCellsPerWord; ++b)
                out.cells[std::size_t(count + b)] = std::uint8_t(word >> (8 * b));
            count += kCellsPerWord;
            continue;
        }
        for (int b = 0; b < kCellsPerWord; ++b) {
            const auto cell = std::uint8_t(word >> (8 * b));
            if (cell == kPad) {
                padding = true;
                continue;
            }
            out.cellCount = count;
            if (padding)
                return "frame has a cell after its padding";
            if ((cell & kCellTypeMask) != kBit && (cell & ~kCellTypeMask) != 0)
                return "frame holds an unknown cell";
            out.cells[std::size_t(count++)] = cell;
        }
    }
    out.cellCount = count;
    if ((out.cellCount + kCellsPerWord - 1) / kCellsPerWord != length - kHeaderWords)
        return "frame has a payload word of padding only";
    if (IsCellFrame(out.kind))
        return CheckCellFrame(out, words[1]);
    return IsI2c(out.kind) ? CheckI2cCells(out) : CheckJtagCells(out);
}

} // namespace bench::frame
