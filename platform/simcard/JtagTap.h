// JtagTap.h: a JTAG test access port with the standard 16-state controller,
// an instruction register of 2 to 32 bits, a 32-bit IDCODE register (or
// none) and BYPASS; and a chain of them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/simcard/Buses.h"

namespace bench {

class JtagTap final : public JtagTarget {
public:
    // The default card's: version 1, part DA15, and manufacturer code 7F,
    // which the JEDEC list keeps unassigned, so the value belongs to no maker.
    static constexpr std::uint32_t kDefaultIdcode = 0x1DA15AFF;
    static constexpr int kDefaultIrLength = 4;
    static constexpr int kMinIrLength = 2;
    static constexpr int kMaxIrLength = 32;
    static constexpr std::uint32_t kIdcodeInstruction = 0x1; // every code but this one acts as BYPASS
    static constexpr std::uint32_t kIrCapture = 0x1;         // low bits 01, as the standard asks

    enum class State : std::uint8_t {
        TestLogicReset, RunTestIdle,
        SelectDrScan, CaptureDr, ShiftDr, Exit1Dr, PauseDr, Exit2Dr, UpdateDr,
        SelectIrScan, CaptureIr, ShiftIr, Exit1Ir, PauseIr, Exit2Ir, UpdateIr,
    };

    // `idcode` empty: a device without IDCODE (BYPASS after a reset).
    explicit JtagTap(std::optional<std::uint32_t> idcode = kDefaultIdcode, int irLength = kDefaultIrLength);

    bool Clock(bool tms, bool tdi) override;
    bool Tdo() const override;
    void TestReset() override;
    void Save(StateWriter &out) const override;
    bool Load(StateReader &in) override;

    std::optional<std::uint32_t> Idcode() const { return m_idcode; }
    int IrLength() const { return m_irLength; }
    State Current() const { return m_state; }
    std::uint32_t Instruction() const { return m_instruction; }

    static State Next(State state, bool tms);

private:
    std::optional<std::uint32_t> m_idcode;
    int m_irLength;
    State m_state = State::TestLogicReset;
    std::uint32_t m_instruction = kIdcodeInstruction;
    std::uint32_t m_ir = 0;
    std::uint32_t m_dr = 0;
    int m_drLength = 32;
};

// TAPs in the order OpenOCD declares them: the first nearest TDO, TDI
// entering the last. Every TAP sees the same TMS.
class JtagChain final : public JtagTarget {
public:
    void Add(JtagTap tap) { m_taps.push_back(tap); }
    bool Clock(bool tms, bool tdi) override;
    bool Tdo() const override { return m_taps.empty() || m_taps.front().Tdo(); }
    void TestReset() override;
    void Save(StateWriter &out) const override;
    bool Load(StateReader &in) override;
    const std::vector<JtagTap> &Taps() const { return m_taps; }
    std::vector<JtagTap> &Taps() { return m_taps; }

private:
    std::vector<JtagTap> m_taps;
};

} // namespace bench
