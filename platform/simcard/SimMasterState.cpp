// SimMasterState.cpp: a simulated master in the card's state file.
#include "platform/simcard/SimMaster.h"

#include <vector>

#include "platform/simcard/StateText.h"

namespace bench {

namespace master = regs::master;

namespace {

// Bounds the relative times read from a file. 2^60 ns is about 36 years, far enough below the
// 64-bit limit to leave room for adding the base.
constexpr std::int64_t kFarTime = std::int64_t(1) << 60;

// The level goes first, then the words from the oldest on, so that LoadFifo can push them back in
// the same order.
void SaveFifo(StateWriter &out, std::string_view name, const Fifo &fifo)
{
    out.Line(name).Number(fifo.Level());
    for (int i = 0; i < fifo.Level(); ++i)
        out.Hex(fifo.At(i));
}

bool LoadFifo(StateReader &in, std::string_view name, Fifo &fifo)
{
    int level = 0;
    // The level is held to the FIFO's depth, so the pushes below always find room and their result
    // need not be looked at.
    if (!in.Line(name) || !in.Number(level, 0, fifo.Depth()))
        return false;
    fifo.Clear();
    for (int i = 0; i < level; ++i) {
        std::uint32_t word = 0;
        if (!in.Hex(word))
            return false;
        fifo.Push(word);
    }
    return true;
}

// Save writes only the bytes in use, so bytes past the loaded length keep what the buffer held
// before.
template <std::size_t N>
bool LoadBuffer(StateReader &in, ByteBuffer<N> &buffer)
{
    std::vector<std::uint8_t> bytes;
    if (!in.Bytes(bytes, N, false))
        return false;
    buffer.Assign(bytes);
    return true;
}

} // namespace

void SimMaster::Save(StateWriter &out, std::int64_t base) const
{
    out.Line("registers").Hex(m_flags).Hex(m_control).Number(m_lostReceived).Number(m_lostRefused);
    out.Number(m_i2cClock).Number(m_tckClock);
    SaveFifo(out, "emitter", m_emitter);
    SaveFifo(out, "receiver", m_receiver);
    out.Line("buffers").Bytes(m_i2cBuffer.View()).Bytes(m_tdiBuffer.View()).Bytes(m_tmsBuffer.View());
    out.Line("engine").Number(m_freeAt - base).Number(m_arrivedAt - base).Number(m_run.active).Number(int(m_abort));
    if (m_run.active) {
        out.Line("run").Number(m_run.startAt - base).Number(m_run.hz).Number(m_run.next).Number(m_run.bufferFrame);
        out.Hex(m_run.levels).Number(m_run.sampled).Number(m_run.samples).Hex(m_run.group);
        out.Number(m_run.groupPassedOver).Number(m_run.passedOver);
        out.Bytes(std::span(m_run.read.data(), m_run.readCount));
        out.Line("frame").Number(m_run.length);
        for (int i = 0; i < m_run.length; ++i)
            out.Hex(m_frameWords[std::size_t(i)]);
    }
    out.Line("i2c-devices").Number(std::int64_t(m_i2c.Devices()));
    for (std::size_t i = 0; i < m_i2c.Devices(); ++i)
        m_i2c.Device(i)->Save(out, base);
    out.Line("jtag").Number(m_jtag.Target() != nullptr);
    if (m_jtag.Target() != nullptr)
        m_jtag.Target()->Save(out);
}

bool SimMaster::Load(StateReader &in, std::int64_t base)
{
    std::int64_t freeAt = 0;
    std::int64_t arrivedAt = 0;
    if (!in.Line("registers") || !in.Hex(m_flags) || !in.Hex(m_control) ||
        !in.Number(m_lostReceived, 0, master::kLostMax) || !in.Number(m_lostRefused, 0, master::kLostMax) ||
        !in.Number(m_i2cClock, 0, master::kMaxI2cClock) || !in.Number(m_tckClock, 0, master::kMaxTckClock))
        return false;
    if ((m_i2cClock != 0 && m_i2cClock < master::kMinClock) || (m_tckClock != 0 && m_tckClock < master::kMinClock))
        return in.Fail("a clock below its range");
    // Only the flags the bus raises are kept: the level fields and BUSY are
    // the engine's to say.
    m_flags &= DALVO_STATUS_ACK | DALVO_STATUS_NACK | DALVO_STATUS_BUS_ERROR | DALVO_STATUS_RX_OVERFLOW |
               DALVO_STATUS_TX_OVERFLOW;
    if (!LoadFifo(in, "emitter", m_emitter) || !LoadFifo(in, "receiver", m_receiver) || !in.Line("buffers") ||
        !LoadBuffer(in, m_i2cBuffer) || !LoadBuffer(in, m_tdiBuffer) || !LoadBuffer(in, m_tmsBuffer) ||
        !in.Line("engine") || !in.Number(freeAt, -kFarTime, kFarTime) || !in.Number(arrivedAt, -kFarTime, kFarTime) ||
        !in.Bool(m_run.active))
        return false;
    int abort = 0;
    if (!in.Number(abort, 0, int(Abort::PassingOver)))
        return false;
    m_abort = Abort(abort);
    m_freeAt = base + freeAt;
    m_arrivedAt = base + arrivedAt;
    if (m_run.active) {
        std::int64_t startAt = 0;
        std::vector<std::uint8_t> read;
        if (!in.Line("run") || !in.Number(startAt, -kFarTime, kFarTime) || !in.Number(m_run.hz, 0, master::kMaxTckClock) ||
            !in.Number(m_run.next, 0, frame::kMaxCells) || !in.Bool(m_run.bufferFrame) || !in.Hex(m_run.levels) ||
            !in.Bool(m_run.sampled) || !in.Number(m_run.samples, 0, frame::kGroupSamples - 1) ||
            !in.Hex(m_run.group) || !in.Bool(m_run.groupPassedOver) || !in.Number(m_run.passedOver, 0, frame::kMaxCells) ||
            !in.Bytes(read, m_run.read.size(), false) || !in.Line("frame") ||
            !in.Number(m_run.length, frame::kHeaderWords, frame::kMaxWords))
            return false;
        m_run.startAt = base + startAt;
        for (int i = 0; i < m_run.length; ++i)
            if (!in.Hex(m_frameWords[std::size_t(i)]))
                return false;
        if (!frame::Decode(std::span(m_frameWords.data(), std::size_t(m_run.length)), m_decoded).empty())
            return in.Fail("the frame running does not decode");
        // The payload words whose cells have not all run are still in the
        // emitter FIFO, at its front.
        const int done = m_run.next / frame::kCellsPerWord;
        if (m_run.next > m_decoded.cellCount || m_run.passedOver > m_run.next || m_emitter.Level() < m_run.length - frame::kHeaderWords - done ||
            m_run.group >> m_run.samples != 0 || m_run.levels >> 9 != 0)
            return in.Fail("the frame running does not agree with the engine");
        std::copy(read.begin(), read.end(), m_run.read.begin());
        m_run.readCount = std::uint32_t(read.size());
    }
    std::int64_t devices = 0;
    if (!in.Line("i2c-devices") || !in.Number(devices, 0, 1024))
        return false;
    if (std::size_t(devices) != m_i2c.Devices())
        return in.Fail("another number of I2C devices");
    for (std::size_t i = 0; i < m_i2c.Devices(); ++i)
        if (!m_i2c.Device(i)->Load(in, base))
            return false;
    bool chain = false;
    if (!in.Line("jtag") || !in.Bool(chain))
        return false;
    if (chain != (m_jtag.Target() != nullptr))
        return in.Fail("another JTAG chain");
    return m_jtag.Target() == nullptr || m_jtag.Target()->Load(in);
}

} // namespace bench
