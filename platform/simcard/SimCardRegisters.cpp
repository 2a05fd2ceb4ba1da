// SimCardRegisters.cpp: register decode of the simulated card.
#include "platform/simcard/SimCardRegisters.h"

#include "platform/simcard/CardState.h"
#include "platform/simcard/SimCard.h"
#include "platform/registers/MasterRegisters.h"

namespace bench {

namespace {

namespace master = regs::master;

// Byte `index` of a buffer window word: little-endian, so that a byte view
// of the mapped window shows the buffer in order.
template <std::size_t N>
std::uint32_t WindowWord(const ByteBuffer<N> &buffer, std::uint32_t at)
{
    // `at` counts bytes, not words, and at + 3 must still lie inside the buffer. Bytes 11 22 33 44
    // (hex) read as 0x44332211. The buffer's length plays no part, so bytes beyond it read as they
    // stand.
    std::uint32_t word = 0;
    for (std::uint32_t i = 0; i < 4; ++i)
        word |= std::uint32_t(buffer.bytes[at + i]) << (8 * i);
    return word;
}

// The inverse of WindowWord: 0x44332211 puts 0x11 at `at` and 0x44 at `at` + 3. The length stays
// as it was; a host sets it through the length register.
template <std::size_t N>
void StoreWindowWord(ByteBuffer<N> &buffer, std::uint32_t at, std::uint32_t word)
{
    for (std::uint32_t i = 0; i < 4; ++i)
        buffer.bytes[at + i] = std::uint8_t(word >> (8 * i));
}

// A length register takes 0..N; more is taken as N.
template <std::size_t N>
void StoreLength(ByteBuffer<N> &buffer, std::uint32_t value)
{
    // ByteBuffer::View spans `length` bytes from the start of the array, so a length above N would
    // reach past its end. The bytes themselves are not touched.
    buffer.length = value < N ? value : N;
}

// One unsigned comparison checks both ends: an offset 4 below the window wraps to 0xFFFFFFFC,
// which is no smaller than the window size.
bool InWindow(std::uint32_t offset, std::uint32_t window) { return offset - window < master::kWindowBytes; }

} // namespace

SimCardRegisters::SimCardRegisters(SimCard &card) : m_card(card) {}

std::uint32_t SimCardRegisters::BarSize(std::uint32_t bar) const
{
    if (bar == regs::bridge::kBar)
        return regs::bridge::kBarSize;
    return bar == master::kBar ? master::kBarSize : 0;
}

// Asked only on the bridge's BAR. Accesses to the masters' BAR go on while this fault is set and
// depend on LocalBusInReset alone.
bool SimCardRegisters::BridgeRefuses() const { return (m_card.faults & kFaultReset) != 0; }

bool SimCardRegisters::LocalBusInReset() const
{
    return (m_card.bridge[regs::bridge::kCntrl / 4] & regs::bridge::kCntrlSoftwareReset) != 0;
}

// Masters are numbered from 1, blocks from 0: an offset of kBlockSize + 8 belongs to master 2.
// Callers take the remainder by kBlockSize to get the offset inside the block.
SimMaster *SimCardRegisters::MasterAt(std::uint32_t offset)
{
    if (LocalBusInReset())
        return nullptr;
    return &m_card.Master(int(offset / master::kBlockSize) + 1);
}

PlxStatus SimCardRegisters::Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value)
{
    if (bar == regs::bridge::kBar) {
        if (BridgeRefuses()) {
            // All ones is what a host sees when a PCI read gets no answer; the status reports the
            // failure as well.
            value = regs::kAllOnes;
            return PLX_STATUS_IO_ERROR;
        }
        value = m_card.bridge[offset / 4];
        return PLX_STATUS_OK;
    }
    SimMaster *sim = MasterAt(offset);
    // A master held in reset reads as 0 with an OK status, so the caller cannot tell it from a
    // register that holds 0.
    value = sim != nullptr ? ReadMaster(*sim, offset % master::kBlockSize) : 0;
    return PLX_STATUS_OK;
}

PlxStatus SimCardRegisters::Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value)
{
    if (bar == regs::bridge::kBar) {
        if (BridgeRefuses())
            return PLX_STATUS_IO_ERROR;
        // The old word is needed to find a 0-to-1 change. With the reset bit already set, value &
        // ~before is 0 in that bit and the masters are not reset again; clearing the bit only
        // makes them reachable.
        const std::uint32_t before = m_card.bridge[offset / 4];
        m_card.bridge[offset / 4] = value;
        // Setting the software reset bit resets the local bus: every master.
        if (offset == regs::bridge::kCntrl && (value & ~before & regs::bridge::kCntrlSoftwareReset) != 0)
            m_card.ResetMasters();
        return PLX_STATUS_OK;
    }
    // While the local bus is in reset the write is dropped, yet it still reports success.
    if (SimMaster *sim = MasterAt(offset))
        WriteMaster(*sim, offset % master::kBlockSize, value);
    return PLX_STATUS_OK;
}

PlxStatus SimCardRegisters::ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words)
{
    // The offset does not advance: each word comes from the same port. On a failure the words
    // already read stay in the span and the later ones are untouched.
    for (std::uint32_t &word : words)
        if (const PlxStatus status = Read32(bar, offset, word); status != PLX_STATUS_OK)
            return status;
    return PLX_STATUS_OK;
}

// A run of writes to an emitter port reaches the FIFO as one burst: the
// engine looks at the FIFO when the burst ends, as it does when the port
// falls idle on the card.
PlxStatus SimCardRegisters::WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words)
{
    if (bar == master::kBar && offset % master::kBlockSize == master::kEmitterPort) {
        SimMaster *sim = MasterAt(offset);
        if (sim != nullptr)
            sim->Emit(words);
        if (m_card.events != nullptr)
            m_card.events->EmitterFifoWritten();
        if (sim != nullptr && (sim->Control() & DALVO_CTRL_HOLD) == 0)
            FrameHandedOver();
        return PLX_STATUS_OK;
    }
    for (const std::uint32_t word : words)
        if (const PlxStatus status = Write32(bar, offset, word); status != PLX_STATUS_OK)
            return status;
    return PLX_STATUS_OK;
}

void SimCardRegisters::WarmPort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words)
{
    // In reset WritePort32 would drop the words, so there is nothing to rehearse.
    if (bar != master::kBar || offset % master::kBlockSize != master::kEmitterPort || LocalBusInReset())
        return;
    const int number = int(offset / master::kBlockSize) + 1;
    // A master not made yet is made by the write itself; its control is 0.
    m_card.RehearseWrite(m_card.HasMaster(number) ? m_card.Master(number).Control() : 0, words);
}

// Reading is not free of effects: the receiver port removes a word and kLost clears both counts,
// so a repeated read gives another value.
std::uint32_t SimCardRegisters::ReadMaster(SimMaster &sim, std::uint32_t offset)
{
    switch (offset) {
    case master::kReceiverPort:
        return sim.TakeReceived();
    case master::kStatus:
        return sim.Status();
    case master::kControl:
        return sim.Control();
    case master::kLost:
        return sim.TakeLost();
    case master::kI2cLength:
        return std::uint32_t(sim.I2cBuffer().length);
    case master::kTdiLength:
        return std::uint32_t(sim.TdiBuffer().length);
    case master::kTmsLength:
        return std::uint32_t(sim.TmsBuffer().length);
    case master::kI2cClock:
        return sim.I2cClock();
    case master::kTckClock:
        return sim.TckClock();
    default:
        break;
    }
    if (InWindow(offset, master::kI2cWindow))
        return WindowWord(sim.I2cBuffer(), offset - master::kI2cWindow);
    if (InWindow(offset, master::kTdiWindow))
        return WindowWord(sim.TdiBuffer(), offset - master::kTdiWindow);
    if (InWindow(offset, master::kTmsWindow))
        return WindowWord(sim.TmsBuffer(), offset - master::kTmsWindow);
    // The emitter port, COMMAND (its reset is done at once) and every
    // unused offset.
    return 0;
}

void SimCardRegisters::WriteMaster(SimMaster &sim, std::uint32_t offset, std::uint32_t value)
{
    switch (offset) {
    case master::kEmitterPort:
        sim.Emit(std::span(&value, 1));
        return;
    case master::kControl: {
        const bool released = (sim.Control() & ~value & DALVO_CTRL_HOLD) != 0;
        sim.SetControl(value);
        if (released)
            FrameHandedOver();
        return;
    }
    case master::kCommand:
        if ((value & master::kCommandReset) != 0)
            sim.Reset();
        return;
    case master::kI2cLength:
        StoreLength(sim.I2cBuffer(), value);
        return;
    case master::kTdiLength:
        StoreLength(sim.TdiBuffer(), value);
        return;
    case master::kTmsLength:
        StoreLength(sim.TmsBuffer(), value);
        return;
    case master::kI2cClock:
        sim.SetI2cClock(value);
        return;
    case master::kTckClock:
        sim.SetTckClock(value);
        return;
    default:
        break;
    }
    if (InWindow(offset, master::kI2cWindow))
        StoreWindowWord(sim.I2cBuffer(), offset - master::kI2cWindow, value);
    else if (InWindow(offset, master::kTdiWindow))
        StoreWindowWord(sim.TdiBuffer(), offset - master::kTdiWindow, value);
    else if (InWindow(offset, master::kTmsWindow))
        StoreWindowWord(sim.TmsBuffer(), offset - master::kTmsWindow, value);
}

void SimCardRegisters::FrameHandedOver()
{
    if (m_card.stateLock >= 0)
        (void)WriteCardState(m_card, false);
}

} // namespace bench
