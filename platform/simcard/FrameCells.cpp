// FrameCells.cpp: frames checked and unpacked into cells.
#include "platform/simcard/FrameCells.h"

namespace bench::frame {

namespace {

bool IsKnownKind(std::uint32_t kind) { return kind >= DALVO_FRAME_I2C_WRITE && kind <= DALVO_FRAME_JTAG_TMS; }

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

int FrameLength(std::uint32_t header)
{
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
        if ((cell & kCellTypeMask) != kBit && (cell & ~kCellTypeMask) != 0)
            return "frame holds an unknown cell";
        out.cells[out.cellCount++] = cell;
    }
    if ((out.cellCount + kCellsPerWord - 1) / kCellsPerWord != length - kHeaderWords)
        return "frame has a payload word of padding only";
    return IsI2c(out.kind) ? CheckI2cCells(out) : CheckJtagCells(out);
}

} // namespace bench::frame
