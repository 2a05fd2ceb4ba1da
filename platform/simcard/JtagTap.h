// JtagTap.h: a JTAG test access port with the standard 16-state controller,
// a 4-bit instruction register, a 32-bit IDCODE register and BYPASS.
#pragma once

#include <cstdint>

#include "platform/simcard/Buses.h"

namespace bench {

class JtagTap final : public JtagTarget {
public:
    // Ours: version 1, part DA15, and manufacturer code 7F, which the JEDEC
    // list keeps unassigned, so the value belongs to no maker.
    static constexpr std::uint32_t kIdcode = 0x1DA15AFF;
    static constexpr std::uint8_t kIdcodeInstruction = 0x1;
    static constexpr std::uint8_t kBypassInstruction = 0xF; // every other code acts as BYPASS too
    static constexpr std::uint8_t kIrCapture = 0x1;         // low bits 01, as the standard asks

    enum class State {
        TestLogicReset, RunTestIdle,
        SelectDrScan, CaptureDr, ShiftDr, Exit1Dr, PauseDr, Exit2Dr, UpdateDr,
        SelectIrScan, CaptureIr, ShiftIr, Exit1Ir, PauseIr, Exit2Ir, UpdateIr,
    };

    bool Clock(bool tms, bool tdi) override;
    void TestReset() override;

    State Current() const { return m_state; }
    std::uint8_t Instruction() const { return m_instruction; }

    static State Next(State state, bool tms);

private:
    State m_state = State::TestLogicReset;
    std::uint8_t m_instruction = kIdcodeInstruction;
    std::uint8_t m_ir = 0;
    std::uint32_t m_dr = 0;
    int m_drLength = 32;
};

} // namespace bench
