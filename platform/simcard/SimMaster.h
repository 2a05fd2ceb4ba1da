// SimMaster.h: one simulated serial-bus master: emitter and receiver FIFOs,
// status and control registers, the I2C and JTAG buffers, and the frame
// engine that drives its I2C bus and JTAG port (docs/bench.md).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "devices/Dalvo.h"
#include "platform/simcard/Buses.h"
#include "platform/simcard/Fifo.h"
#include "platform/simcard/FrameCells.h"

namespace bench {

// Receiver FIFO words of the frame engine.
constexpr std::uint32_t kI2cWordTag = DALVO_RX_I2C_TAG;  // | ninth bit << 8 | the 8 data bits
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

class SimMaster {
public:
    SimMaster();

    // Empties both FIFOs, clears status and control, puts the buses idle
    // and the TAP in Test-Logic-Reset. The buffers keep their bytes.
    void Reset();
    // Appends words to the emitter FIFO and lets the engine run. Words that
    // do not fit are refused (TX_OVERFLOW, counted in LOST).
    void Emit(std::span<const std::uint32_t> words);
    // The oldest word of the receiver FIFO, taken out; 0 when it is empty.
    std::uint32_t TakeReceived() { return m_receiver.Empty() ? 0 : m_receiver.Pop(); }
    std::uint32_t Status() const;
    // The words lost since the last call (regs::master::kLost), then 0.
    std::uint32_t TakeLost();
    void SetControl(std::uint32_t value);
    std::uint32_t Control() const { return m_control; }

    ByteBuffer<DALVO_I2C_BUFFER_BYTES> &I2cBuffer() { return m_i2cBuffer; }
    ByteBuffer<DALVO_JTAG_BUFFER_BYTES> &TdiBuffer() { return m_tdiBuffer; }
    ByteBuffer<DALVO_JTAG_BUFFER_BYTES> &TmsBuffer() { return m_tmsBuffer; }
    I2cBus &I2c() { return m_i2c; }
    JtagPort &Jtag() { return m_jtag; }

    // Bench control: words put straight into the receiver FIFO (false when
    // some did not fit) and status flags raised as if the bus had.
    bool Preload(std::span<const std::uint32_t> words);
    void RaiseFlags(std::uint32_t flags) { m_flags |= flags; }

private:
    void Run();
    void Execute(const frame::Decoded &frame);
    void ExecuteI2c(const frame::Decoded &frame);
    void ExecuteJtag(const frame::Decoded &frame);
    void Deliver(std::uint32_t word);

    Fifo m_emitter{DALVO_EMITTER_FIFO_WORDS};
    Fifo m_receiver{DALVO_RECEIVER_FIFO_WORDS};
    std::uint32_t m_flags = 0;
    std::uint32_t m_control = 0;
    std::uint32_t m_lostReceived = 0;
    std::uint32_t m_lostRefused = 0;
    ByteBuffer<DALVO_I2C_BUFFER_BYTES> m_i2cBuffer;
    ByteBuffer<DALVO_JTAG_BUFFER_BYTES> m_tdiBuffer;
    ByteBuffer<DALVO_JTAG_BUFFER_BYTES> m_tmsBuffer;
    I2cBus m_i2c;
    JtagPort m_jtag;
    // Scratch space of the engine, kept here so a frame costs no allocation.
    std::array<std::uint32_t, frame::kMaxWords> m_frameWords{};
    frame::Decoded m_decoded;
};

} // namespace bench
