// JtagTap.cpp: the TAP controller and the chain. Each call is one TCK
// period: TDO shows the register's low bit while shifting (high otherwise),
// and the rising edge captures, shifts or moves the state as the standard
// says.
#include "platform/simcard/JtagTap.h"

#include <iterator>

#include "platform/simcard/StateText.h"

namespace bench {

using State = JtagTap::State;

JtagTap::JtagTap(std::optional<std::uint32_t> idcode, int irLength) : m_idcode(idcode), m_irLength(irLength)
{
    TestReset();
}

namespace {

// The state after each state's rising edge: with TMS low, then high. A table,
// since the frame engine takes this step for every TAP at every clock.
struct Step {
    State low;
    State high;
};
constexpr Step kSteps[] = {
    {State::RunTestIdle, State::TestLogicReset}, // TestLogicReset
    {State::RunTestIdle, State::SelectDrScan},   // RunTestIdle
    {State::CaptureDr, State::SelectIrScan},     // SelectDrScan
    {State::ShiftDr, State::Exit1Dr},            // CaptureDr
    {State::ShiftDr, State::Exit1Dr},            // ShiftDr
    {State::PauseDr, State::UpdateDr},           // Exit1Dr
    {State::PauseDr, State::Exit2Dr},            // PauseDr
    {State::ShiftDr, State::UpdateDr},           // Exit2Dr
    {State::RunTestIdle, State::SelectDrScan},   // UpdateDr
    {State::CaptureIr, State::TestLogicReset},   // SelectIrScan
    {State::ShiftIr, State::Exit1Ir},            // CaptureIr
    {State::ShiftIr, State::Exit1Ir},            // ShiftIr
    {State::PauseIr, State::UpdateIr},           // Exit1Ir
    {State::PauseIr, State::Exit2Ir},            // PauseIr
    {State::ShiftIr, State::UpdateIr},           // Exit2Ir
    {State::RunTestIdle, State::SelectDrScan},   // UpdateIr
};
static_assert(std::size(kSteps) == std::size_t(State::UpdateIr) + 1);

} // namespace

State JtagTap::Next(State state, bool tms)
{
    const Step &step = kSteps[std::size_t(state)];
    return tms ? step.high : step.low;
}

bool JtagTap::Tdo() const
{
    if (m_state == State::ShiftDr)
        return (m_dr & 1) != 0;
    return m_state == State::ShiftIr ? (m_ir & 1) != 0 : true;
}

bool JtagTap::Clock(bool tms, bool tdi)
{
    const bool tdo = Tdo();
    switch (m_state) {
    case State::CaptureDr:
        if (m_instruction == kIdcodeInstruction && m_idcode) {
            m_dr = *m_idcode;
            m_drLength = 32;
        } else {
            m_dr = 0;
            m_drLength = 1;
        }
        break;
    case State::ShiftDr:
        m_dr = (m_dr >> 1) | (std::uint32_t(tdi) << (m_drLength - 1));
        break;
    case State::CaptureIr:
        m_ir = kIrCapture;
        break;
    case State::ShiftIr:
        m_ir = (m_ir >> 1) | (std::uint32_t(tdi) << (m_irLength - 1));
        break;
    default:
        break;
    }
    m_state = Next(m_state, tms);
    if (m_state == State::UpdateIr)
        m_instruction = m_ir;
    else if (m_state == State::TestLogicReset)
        TestReset();
    return tdo;
}

void JtagTap::TestReset()
{
    m_state = State::TestLogicReset;
    // Without an IDCODE register the reset selects BYPASS.
    m_instruction = m_idcode ? kIdcodeInstruction : ~0u >> (32 - m_irLength);
}

void JtagTap::Save(StateWriter &out) const
{
    out.Line("tap").Number(int(m_state)).Hex(m_instruction).Hex(m_ir).Hex(m_dr).Number(m_drLength);
}

bool JtagTap::Load(StateReader &in)
{
    if (!in.Line("tap") || !in.Number(m_state, 0, int(State::UpdateIr)) || !in.Hex(m_instruction) || !in.Hex(m_ir) ||
        !in.Hex(m_dr))
        return false;
    if (!in.Number(m_drLength, 1, 32))
        return false;
    const std::uint32_t irMask = ~0u >> (32 - m_irLength);
    if ((m_instruction & ~irMask) != 0 || (m_ir & ~irMask) != 0 || (m_drLength != 1 && m_drLength != 32) ||
        (m_drLength == 1 && m_dr > 1))
        return in.Fail("a TAP's registers do not fit their lengths");
    return true;
}

// TDO before the edge does not depend on this clock's TDI, so each TAP
// takes the TDO of the one before it (nearer TDI) in the same clock. The
// TAP's step is inlined here (flatten): it runs once per TAP per clock.
[[gnu::flatten]] bool JtagChain::Clock(bool tms, bool tdi)
{
    bool level = tdi;
    for (auto tap = m_taps.rbegin(); tap != m_taps.rend(); ++tap)
        level = tap->Clock(tms, level);
    return m_taps.empty() ? true : level;
}

void JtagChain::TestReset()
{
    for (JtagTap &tap : m_taps)
        tap.TestReset();
}

void JtagChain::Save(StateWriter &out) const
{
    for (const JtagTap &tap : m_taps)
        tap.Save(out);
}

bool JtagChain::Load(StateReader &in)
{
    for (JtagTap &tap : m_taps)
        if (!tap.Load(in))
            return false;
    return true;
}

} // namespace bench
