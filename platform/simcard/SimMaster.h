// SimMaster.h: one simulated serial-bus master: emitter and receiver FIFOs,
// status, control and clock registers, the I2C and JTAG buffers, and the
// frame engine that drives its I2C bus and JTAG port cell by cell, in bus
// time (docs/bench.md).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "devices/Dalvo.h"
#include "platform/simcard/BusTime.h"
#include "platform/simcard/Buses.h"
#include "platform/simcard/Fifo.h"
#include "platform/simcard/FrameCells.h"
#include "platform/registers/MasterRegisters.h"

namespace bench {

class StateReader;
class StateWriter;

// Receiver FIFO words of the frame engine.
constexpr std::uint32_t kI2cWordTag = DALVO_RX_I2C_TAG;   // | ninth bit << 8 | the 8 data bits
constexpr std::uint32_t kJtagWordTag = DALVO_RX_JTAG_TAG; // | TDO bits, first cell in bit 0
constexpr std::uint32_t kWordTagMask = 0xFF000000;

// A byte buffer of fixed capacity with the number of bytes it holds.
template <std::size_t N>
struct ByteBuffer {
    std::array<std::uint8_t, N> bytes{};
    std::size_t length = 0;
    std::span<const std::uint8_t> View() const { return {bytes.data(), length}; }
    void Assign(std::span<const std::uint8_t> from)
    {
        length = from.size() < N ? from.size() : N;
        std::copy_n(from.begin(), length, bytes.begin());
    }
};

// Every call first brings the engine up to the present bus time: what the
// bus would have done since the last call is done then, in order, so the
// master costs nothing between accesses.
class SimMaster {
public:
    explicit SimMaster(const BusTime &time) : m_time(time) {}

    // Empties both FIFOs, clears status and control, stops the frame
    // running, puts the buses idle and the TAP in Test-Logic-Reset. The
    // buffers and the clocks keep their values.
    void Reset();
    // Appends words to the emitter FIFO. Words that do not fit are refused
    // (TX_OVERFLOW, counted in LOST).
    void Emit(std::span<const std::uint32_t> words);
    // The oldest word of the receiver FIFO, taken out; 0 when it is empty.
    std::uint32_t TakeReceived();
    std::uint32_t Status();
    // The words lost since the last call (regs::master::kLost), then 0.
    std::uint32_t TakeLost();
    void SetControl(std::uint32_t value);
    std::uint32_t Control() const { return m_control; }
    // The clock registers: 0 (their reset value) for the default clock, or
    // Hz held to their ranges (docs/registers.md).
    std::uint32_t I2cClock() const { return m_i2cClock; }
    std::uint32_t TckClock() const { return m_tckClock; }
    void SetI2cClock(std::uint32_t hz);
    void SetTckClock(std::uint32_t hz);

    ByteBuffer<DALVO_I2C_BUFFER_BYTES> &I2cBuffer() { return m_i2cBuffer; }
    ByteBuffer<DALVO_JTAG_BUFFER_BYTES> &TdiBuffer() { return m_tdiBuffer; }
    ByteBuffer<DALVO_JTAG_BUFFER_BYTES> &TmsBuffer() { return m_tmsBuffer; }
    I2cBus &I2c() { return m_i2c; }
    JtagPort &Jtag() { return m_jtag; }

    // Bench control: words put straight into the receiver FIFO (false when
    // some did not fit) and status flags raised as if the bus had.
    bool Preload(std::span<const std::uint32_t> words);
    void RaiseFlags(std::uint32_t flags) { m_flags |= flags; }


    // The master's part of the card's state file (its registers, FIFOs,
    // buffers, the frame running and its buses' devices), times relative
    // to `base`. Load checks every value: false, with the reason in `in`.
    void Save(StateWriter &out, std::int64_t base) const;
    bool Load(StateReader &in, std::int64_t base);

private:
    // The frame being run: how far it got and what its cells gathered.
    struct Run {
        bool active = false;
        std::int64_t startAt = 0;
        std::uint32_t hz = 0; // 0: instant
        int length = 0;       // the frame's words
        int next = 0;         // the next cell
        bool bufferFrame = false;
        std::uint32_t levels = 0; // the slot's levels (console I2C), or TDO bits (console JTAG)
        bool sampled = false;
        int samples = 0; // cell frames: the open group
        std::uint32_t group = 0;
        bool groupPassedOver = false; // the open group holds samples passed over
        int passedOver = 0;           // cells passed over after a NACK: they take no bus time
        std::array<std::uint8_t, DALVO_I2C_BUFFER_BYTES> read{};
        std::uint32_t readCount = 0;
    };

    void CatchUp();
    void Advance(std::int64_t now);
    bool StartNext(std::int64_t at);
    std::int64_t CellEnd(int cell) const;
    int CellsDueBy(std::int64_t now) const;
    void RunInstantly();
    void RunJtagCells(int end);
    // A cell, then the payload word it ends leaves the emitter FIFO.
    void RunCell(int cell, std::int64_t at);
    void RunCellBits(int cell, std::int64_t at);
    void RunI2cSlotCell(int cell, std::uint8_t bits, std::int64_t at);
    void RunJtagByteCell(int cell, std::uint8_t bits);
    void RunFreeCell(std::uint8_t bits, std::int64_t at);
    void PassOverCell(std::uint8_t bits, std::int64_t at);
    void CloseGroup();
    void Finish();
    void Deliver(std::uint32_t word);

    const BusTime &m_time;
    Fifo m_emitter{DALVO_EMITTER_FIFO_WORDS};
    Fifo m_receiver{DALVO_RECEIVER_FIFO_WORDS};
    std::uint32_t m_flags = 0;
    std::uint32_t m_control = 0;
    std::uint32_t m_lostReceived = 0;
    std::uint32_t m_lostRefused = 0;
    std::uint32_t m_i2cClock = 0;
    std::uint32_t m_tckClock = 0;
    ByteBuffer<DALVO_I2C_BUFFER_BYTES> m_i2cBuffer;
    ByteBuffer<DALVO_JTAG_BUFFER_BYTES> m_tdiBuffer;
    ByteBuffer<DALVO_JTAG_BUFFER_BYTES> m_tmsBuffer;
    I2cBus m_i2c;
    JtagPort m_jtag;
    // When the engine was last free, and when words last arrived or HOLD
    // was cleared: the next frame starts at the later of the two.
    std::int64_t m_freeAt = 0;
    std::int64_t m_arrivedAt = 0;
    Run m_run;
    // After a NACK on a cell marked stop-on-NACK: the STOP is due with the
    // next cell, then the cells up to the transfer's STOP are passed over,
    // in this frame and the I2C cell frames after it.
    enum class Abort : std::uint8_t { None, StopDue, PassingOver };
    Abort m_abort = Abort::None;
    // The frame being run, kept here so a frame costs no allocation.
    std::array<std::uint32_t, frame::kMaxWords> m_frameWords{};
    frame::Decoded m_decoded;
};

} // namespace bench
