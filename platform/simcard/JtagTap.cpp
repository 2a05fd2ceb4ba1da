// JtagTap.cpp: the TAP controller. Each call is one TCK period: TDO shows
// the register's low bit while shifting (high otherwise), and the rising
// edge captures, shifts or moves the state as the standard says.
#include "platform/simcard/JtagTap.h"

namespace bench {

using State = JtagTap::State;

State JtagTap::Next(State state, bool tms)
{
    switch (state) {
    case State::TestLogicReset: return tms ? State::TestLogicReset : State::RunTestIdle;
    case State::RunTestIdle: return tms ? State::SelectDrScan : State::RunTestIdle;
    case State::SelectDrScan: return tms ? State::SelectIrScan : State::CaptureDr;
    case State::CaptureDr: return tms ? State::Exit1Dr : State::ShiftDr;
    case State::ShiftDr: return tms ? State::Exit1Dr : State::ShiftDr;
    case State::Exit1Dr: return tms ? State::UpdateDr : State::PauseDr;
    case State::PauseDr: return tms ? State::Exit2Dr : State::PauseDr;
    case State::Exit2Dr: return tms ? State::UpdateDr : State::ShiftDr;
    case State::UpdateDr: return tms ? State::SelectDrScan : State::RunTestIdle;
    case State::SelectIrScan: return tms ? State::TestLogicReset : State::CaptureIr;
    case State::CaptureIr: return tms ? State::Exit1Ir : State::ShiftIr;
    case State::ShiftIr: return tms ? State::Exit1Ir : State::ShiftIr;
    case State::Exit1Ir: return tms ? State::UpdateIr : State::PauseIr;
    case State::PauseIr: return tms ? State::Exit2Ir : State::PauseIr;
    case State::Exit2Ir: return tms ? State::UpdateIr : State::ShiftIr;
    case State::UpdateIr: return tms ? State::SelectDrScan : State::RunTestIdle;
    }
    return State::TestLogicReset;
}

bool JtagTap::Clock(bool tms, bool tdi)
{
    bool tdo = true;
    switch (m_state) {
    case State::CaptureDr:
        if (m_instruction == kIdcodeInstruction) {
            m_dr = kIdcode;
            m_drLength = 32;
        } else {
            m_dr = 0;
            m_drLength = 1;
        }
        break;
    case State::ShiftDr:
        tdo = (m_dr & 1) != 0;
        m_dr = (m_dr >> 1) | (std::uint32_t(tdi) << (m_drLength - 1));
        break;
    case State::CaptureIr:
        m_ir = kIrCapture;
        break;
    case State::ShiftIr:
        tdo = (m_ir & 1) != 0;
        m_ir = std::uint8_t((m_ir >> 1) | (tdi ? 0x8 : 0));
        break;
    default:
        break;
    }
    m_state = Next(m_state, tms);
    if (m_state == State::UpdateIr)
        m_instruction = m_ir;
    else if (m_state == State::TestLogicReset)
        m_instruction = kIdcodeInstruction;
    return tdo;
}

void JtagTap::TestReset()
{
    m_state = State::TestLogicReset;
    m_instruction = kIdcodeInstruction;
}

} // namespace bench
