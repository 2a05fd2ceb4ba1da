// SimMaster.cpp: FIFOs, registers and the frame engine of a simulated master.
#include "platform/simcard/SimMaster.h"

namespace bench {

namespace master = regs::master;

namespace {

constexpr std::uint8_t kEepromWriteAddress = 0xA0;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

bool IsI2c(frame::Kind kind)
{
    return kind == frame::Kind::I2cWrite || kind == frame::Kind::I2cRead || kind == frame::Kind::I2cCells;
}

std::uint8_t SlotByte(const frame::Decoded &frame, int slot)
{
    std::uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit)
        byte = std::uint8_t((byte << 1) | (frame.cells[std::size_t(1 + slot * frame::kI2cSlotCells + bit)] & frame::kData));
    return byte;
}

} // namespace

void SimMaster::Reset()
{
    const std::int64_t now = m_time.Now();
    Advance(now);
    m_emitter.Clear();
    m_receiver.Clear();
    m_flags = 0;
    m_control = 0;
    m_lostReceived = 0;
    m_lostRefused = 0;
    m_run.active = false;
    m_abort = Abort::None;
    m_freeAt = now;
    m_i2c.Idle();
    m_jtag.TestReset();
}

void SimMaster::Emit(std::span<const std::uint32_t> words)
{
    const std::int64_t now = m_time.Now();
    Advance(now);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!m_emitter.Push(words[i])) {
            m_flags |= DALVO_STATUS_TX_OVERFLOW;
            m_lostRefused = std::min<std::uint32_t>(m_lostRefused + std::uint32_t(words.size() - i), master::kLostMax);
            break;
        }
    }
    m_arrivedAt = now;
    Advance(now);
}

std::uint32_t SimMaster::TakeReceived()
{
    CatchUp();
    return m_receiver.Empty() ? 0 : m_receiver.Pop();
}

std::uint32_t SimMaster::Status()
{
    CatchUp();
    return m_flags | (m_run.active ? DALVO_STATUS_BUSY : 0) |
           (std::uint32_t(m_receiver.Level()) << DALVO_STATUS_RX_LEVEL_SHIFT) |
           (std::uint32_t(m_emitter.Level()) << DALVO_STATUS_TX_LEVEL_SHIFT);
}

std::uint32_t SimMaster::TakeLost()
{
    CatchUp();
    const std::uint32_t lost = m_lostReceived << master::kLostReceivedShift | m_lostRefused << master::kLostRefusedShift;
    m_lostReceived = 0;
    m_lostRefused = 0;
    return lost;
}

void SimMaster::SetControl(std::uint32_t value)
{
    const std::int64_t now = m_time.Now();
    Advance(now);
    m_control = value;
    m_arrivedAt = now;
    Advance(now);
}

void SimMaster::SetI2cClock(std::uint32_t hz)
{
    Advance(m_time.Now());
    m_i2cClock = hz == 0 ? 0 : std::clamp(hz, master::kMinClock, master::kMaxI2cClock);
}

void SimMaster::SetTckClock(std::uint32_t hz)
{
    Advance(m_time.Now());
    m_tckClock = hz == 0 ? 0 : std::clamp(hz, master::kMinClock, master::kMaxTckClock);
}

bool SimMaster::Preload(std::span<const std::uint32_t> words)
{
    Advance(m_time.Now());
    for (std::uint32_t word : words)
        if (!m_receiver.Push(word))
            return false;
    return true;
}

void SimMaster::Deliver(std::uint32_t word)
{
    if (!m_receiver.Push(word)) {
        m_flags |= DALVO_STATUS_RX_OVERFLOW;
        m_lostReceived = std::min(m_lostReceived + 1, master::kLostMax);
    }
}

// An engine with no frame running and none waiting has nothing to bring up
// to date: the clock is read only when it has.
void SimMaster::CatchUp()
{
    if (m_run.active || !m_emitter.Empty())
        Advance(m_time.Now());
}

// Runs every cell whose clock ended by `now`, then the frames after it,
// each starting when the engine fell free and its words were there.
void SimMaster::Advance(std::int64_t now)
{
    for (;;) {
        if (!m_run.active && !StartNext(std::max(m_freeAt, m_arrivedAt)))
            return;
        if (m_run.hz == 0 && m_run.startAt <= now)
            RunInstantly();
        else if (m_run.hz != 0 && m_decoded.kind == frame::Kind::JtagCells)
            RunJtagCells(CellsDueBy(now));
        while (m_run.next < m_decoded.cellCount) {
            // A cell passed over takes no bus time: it goes when the cell
            // before it has.
            if (m_abort == Abort::PassingOver) {
                RunCell(m_run.next, CellEnd(m_run.next - 1));
                ++m_run.passedOver;
            } else if (CellEnd(m_run.next) <= now) {
                RunCell(m_run.next, CellEnd(m_run.next));
            } else {
                break;
            }
            ++m_run.next;
        }
        if (m_run.next < m_decoded.cellCount)
            return;
        std::int64_t end = m_decoded.cellCount > 0 ? CellEnd(m_decoded.cellCount - 1) : m_run.startAt;
        if (m_abort == Abort::StopDue) {
            // The NACK was the frame's last cell: the STOP goes at once,
            // not when a next frame comes.
            end = CellEnd(m_decoded.cellCount);
            m_i2c.Stop(end);
            m_abort = Abort::PassingOver;
        }
        Finish();
        m_run.active = false;
        m_freeAt = end;
    }
}

// The cells of the frame running that have surely ended by `now`: at
// most the one cell on the boundary short, which the exact check after it
// takes. Found by one multiplication, not a division per cell.
int SimMaster::CellsDueBy(std::int64_t now) const
{
    if (now <= m_run.startAt)
        return m_run.next;
    const auto periods = static_cast<std::int64_t>(static_cast<__int128>(now - m_run.startAt) * m_run.hz /
                                                   kNanosecondsPerSecond);
    const std::int64_t cells = periods + m_run.passedOver;
    return int(std::clamp<std::int64_t>(cells, m_run.next, m_decoded.cellCount));
}

std::int64_t SimMaster::CellEnd(int cell) const
{
    if (m_run.hz == 0)
        return m_run.startAt;
    return m_run.startAt + (std::int64_t(cell) + 1 - m_run.passedOver) * kNanosecondsPerSecond / m_run.hz;
}

// Takes what the emitter FIFO holds, unless HOLD is set: in loopback word by
// word into the receiver FIFO, otherwise the next frame, which then runs
// from `at`. A frame must be whole when the engine meets it; a word that
// starts no frame, an incomplete frame or a malformed one raises BUS_ERROR
// and the engine drops one word and looks for the next header. Zero words
// between frames are idle words.
bool SimMaster::StartNext(std::int64_t at)
{
    if ((m_control & DALVO_CTRL_HOLD) != 0)
        return false;
    while (!m_emitter.Empty()) {
        if ((m_control & DALVO_CTRL_LOOPBACK) != 0) {
            Deliver(m_emitter.Pop());
            continue;
        }
        const std::uint32_t header = m_emitter.Front();
        if (header == 0) {
            m_emitter.Pop();
            continue;
        }
        const int length = frame::FrameLength(header);
        if (length == 0 || m_emitter.Level() < length) {
            m_flags |= DALVO_STATUS_BUS_ERROR;
            m_emitter.Pop();
            continue;
        }
        for (int i = 0; i < length; ++i)
            m_frameWords[std::size_t(i)] = m_emitter.At(i);
        if (!frame::Decode(std::span(m_frameWords.data(), std::size_t(length)), m_decoded).empty()) {
            m_flags |= DALVO_STATUS_BUS_ERROR;
            m_emitter.Pop();
            continue;
        }
        // The header and the length word leave at once, each payload word
        // once its cells have run.
        m_emitter.Pop();
        m_emitter.Pop();
        // Another kind of frame begins a transfer of its own.
        if (m_decoded.kind != frame::Kind::I2cCells)
            m_abort = Abort::None;
        m_run = Run{};
        m_run.active = true;
        m_run.startAt = at;
        m_run.length = length;
        if (m_time.Timed())
            m_run.hz = IsI2c(m_decoded.kind) ? master::I2cHz(m_i2cClock) : master::TckHz(m_tckClock);
        m_run.bufferFrame = m_decoded.kind == frame::Kind::I2cWrite && m_decoded.count > 0 &&
                            SlotByte(m_decoded, 0) == DALVO_I2C_BUFFER_FRAME;
        return true;
    }
    return false;
}

// Every cell of the frame at once, each ending the moment the frame
// starts; the payload words leave together at the end, since nothing can
// look at the FIFO in between. The kind is looked at once, not per cell,
// and the cells' code is inlined here (flatten): a JTAG byte frame runs a
// thousand cells, whose calls were most of its time.
[[gnu::flatten]] void SimMaster::RunInstantly()
{
    const int first = m_run.next;
    const int count = m_decoded.cellCount;
    if (m_decoded.kind == frame::Kind::JtagCells) {
        RunJtagCells(count);
        return;
    }
    if (m_decoded.kind == frame::Kind::JtagTdi || m_decoded.kind == frame::Kind::JtagTms) {
        for (int cell = first; cell < count; ++cell)
            RunJtagByteCell(cell, m_decoded.cells[std::size_t(cell)]);
    } else {
        for (int cell = first; cell < count; ++cell)
            RunCellBits(cell, m_run.startAt);
    }
    m_run.next = count;
    const int leaving = count > first ? (count - 1) / frame::kCellsPerWord - first / frame::kCellsPerWord + 1 : 0;
    for (int word = 0; word < leaving && !m_emitter.Empty(); ++word)
        m_emitter.Pop();
}

// The cells of a JTAG cell frame up to `end`, each payload word leaving the
// emitter FIFO once its cells have run: the cells' code in one loop, the
// kind looked at once (a JTAG cell frame takes no START, STOP or NACK).
[[gnu::flatten]] void SimMaster::RunJtagCells(int end)
{
    const int count = m_decoded.cellCount;
    for (int cell = m_run.next; cell < end; ++cell) {
        const std::uint8_t bits = m_decoded.cells[std::size_t(cell)];
        const bool level = (bits & frame::kNoClock) != 0
                               ? m_jtag.Tdo()
                               : m_jtag.Clock((bits & frame::kTms) != 0, (bits & frame::kData) != 0);
        if ((bits & frame::kSample) != 0) {
            m_run.group |= (level ? 1u : 0u) << m_run.samples;
            if (++m_run.samples == frame::kGroupSamples || (bits & frame::kEndGroup) != 0)
                CloseGroup();
        }
        if ((cell % frame::kCellsPerWord == frame::kCellsPerWord - 1 || cell + 1 == count) && !m_emitter.Empty())
            m_emitter.Pop();
    }
    m_run.next = std::max(m_run.next, end);
}

void SimMaster::RunCell(int cell, std::int64_t at)
{
    RunCellBits(cell, at);
    if ((cell % frame::kCellsPerWord == frame::kCellsPerWord - 1 || cell + 1 == m_decoded.cellCount) &&
        !m_emitter.Empty())
        m_emitter.Pop();
}

void SimMaster::RunCellBits(int cell, std::int64_t at)
{
    const std::uint8_t bits = m_decoded.cells[std::size_t(cell)];
    switch (m_decoded.kind) {
    case frame::Kind::I2cWrite:
    case frame::Kind::I2cRead:
        RunI2cSlotCell(cell, bits, at);
        break;
    case frame::Kind::JtagTdi:
    case frame::Kind::JtagTms:
        RunJtagByteCell(cell, bits);
        break;
    case frame::Kind::I2cCells:
    case frame::Kind::JtagCells:
        RunFreeCell(bits, at);
        break;
    }
}

// One START, the byte slots, one STOP. In a buffer frame (first byte 0x80)
// the master sends the EEPROM's address in the first slot and the I2C
// buffer's bytes in the slots after it, as many as the buffer holds.
void SimMaster::RunI2cSlotCell(int cell, std::uint8_t bits, std::int64_t at)
{
    if (bits == frame::kStart) {
        m_i2c.Start(at);
        return;
    }
    if (bits == frame::kStop) {
        m_i2c.Stop(at);
        return;
    }
    const int slot = (cell - 1) / frame::kI2cSlotCells;
    const int bit = (cell - 1) % frame::kI2cSlotCells;
    int substitute = -1;
    if (m_run.bufferFrame && slot == 0)
        substitute = kEepromWriteAddress;
    else if (m_run.bufferFrame && std::size_t(slot - 1) < m_i2cBuffer.length)
        substitute = m_i2cBuffer.bytes[std::size_t(slot - 1)];
    const bool release = (bits & frame::kRelease) != 0;
    bool high = release || (bits & frame::kData) != 0;
    if (substitute >= 0 && bit < 8)
        high = ((substitute >> (7 - bit)) & 1) != 0;
    if (bit == 0) {
        m_run.levels = 0;
        m_run.sampled = false;
    }
    m_run.levels = (m_run.levels << 1) | (m_i2c.Clock(high) ? 1u : 0u);
    m_run.sampled = m_run.sampled || (bits & frame::kSample) != 0;
    if (bit < 8)
        return;
    // Levels hold the nine clocks, the first in bit 8: the word gives the
    // data bits in 7-0 and the acknowledge in bit 8.
    const std::uint32_t levels = m_run.levels;
    if (m_run.sampled)
        Deliver(kI2cWordTag | (levels & 1) << 8 | levels >> 1);
    if (release)
        m_flags = (m_flags & ~(DALVO_STATUS_ACK | DALVO_STATUS_NACK)) |
                  ((levels & 1) != 0 ? DALVO_STATUS_NACK : DALVO_STATUS_ACK);
    if (m_decoded.kind == frame::Kind::I2cRead && slot > 0 && m_run.readCount < m_run.read.size())
        m_run.read[m_run.readCount++] = std::uint8_t(levels >> 1);
}

void SimMaster::RunJtagByteCell(int cell, std::uint8_t bits)
{
    const int bit = cell % frame::kJtagByteCells;
    if (bit == 0) {
        m_run.levels = 0;
        m_run.sampled = false;
    }
    const bool tdo = m_jtag.Clock((bits & frame::kTms) != 0, (bits & frame::kData) != 0);
    if ((bits & frame::kSample) != 0) {
        m_run.sampled = true;
        m_run.levels |= (tdo ? 1u : 0u) << bit;
    }
    if (bit == frame::kJtagByteCells - 1 && m_run.sampled)
        Deliver(kJtagWordTag | m_run.levels);
}

// A cell of a cell frame: START and STOP, an I2C clock, a JTAG clock or a
// TDO sample without one; samples gather into groups (docs/frames.md).
void SimMaster::RunFreeCell(std::uint8_t bits, std::int64_t at)
{
    const bool i2c = m_decoded.kind == frame::Kind::I2cCells;
    if (i2c && m_abort != Abort::None) {
        PassOverCell(bits, at);
        return;
    }
    if (bits == frame::kStart || bits == frame::kStop) {
        if (bits == frame::kStart)
            m_i2c.Start(at);
        else
            m_i2c.Stop(at);
        return;
    }
    bool level = false;
    if (i2c)
        level = m_i2c.Clock((bits & (frame::kRelease | frame::kData)) != 0);
    else if ((bits & frame::kNoClock) != 0)
        level = m_jtag.Tdo();
    else
        level = m_jtag.Clock((bits & frame::kTms) != 0, (bits & frame::kData) != 0);
    if ((bits & frame::kSample) == 0)
        return;
    const std::uint32_t sample = level ? 1u : 0u;
    m_run.group = i2c ? (m_run.group << 1 | sample) : (m_run.group | sample << m_run.samples);
    if (++m_run.samples == frame::kGroupSamples || (bits & frame::kEndGroup) != 0)
        CloseGroup();
    if (i2c && level && (bits & frame::kStopOnNack) != 0)
        m_abort = Abort::StopDue;
}

// A cell after a NACK that ends the transfer: the first one's period
// carries the STOP; then nothing reaches the bus until the transfer's own
// STOP. Samples still give their replies, marked passed over, reading 1 (a
// released SDA), so a job's replies keep their count.
void SimMaster::PassOverCell(std::uint8_t bits, std::int64_t at)
{
    if (m_abort == Abort::StopDue) {
        m_i2c.Stop(at);
        m_abort = Abort::PassingOver;
    }
    if (bits == frame::kStop) {
        m_abort = Abort::None;
        return;
    }
    if ((bits & frame::kCellTypeMask) != frame::kBit || (bits & frame::kSample) == 0)
        return;
    m_run.group = m_run.group << 1 | 1u;
    m_run.groupPassedOver = true;
    if (++m_run.samples == frame::kGroupSamples || (bits & frame::kEndGroup) != 0)
        CloseGroup();
}

void SimMaster::CloseGroup()
{
    if (m_run.samples == 0)
        return;
    const std::uint32_t tag = m_decoded.kind == frame::Kind::I2cCells ? DALVO_RX_I2C_CELLS_TAG : DALVO_RX_JTAG_CELLS_TAG;
    Deliver(tag | std::uint32_t(m_run.samples) << DALVO_RX_SAMPLE_COUNT_SHIFT | m_run.group |
            (m_run.groupPassedOver ? frame::kPassedOver : 0));
    m_run.samples = 0;
    m_run.group = 0;
    m_run.groupPassedOver = false;
}

// A read frame leaves the bytes it read in the I2C buffer; a cell frame
// gives its open group.
void SimMaster::Finish()
{
    if (m_decoded.kind == frame::Kind::I2cRead)
        m_i2cBuffer.Assign(std::span(m_run.read.data(), m_run.readCount));
    CloseGroup();
}

} // namespace bench
