// SimCardWindow.h: the simulated card's register model behind a window a
// test changes: every call goes to the model unless the test's window
// overrides it (to pause between stores, to count accesses).
#pragma once

#include "platform/card/RegisterWindow.h"
#include "platform/simcard/SimCard.h"
#include "platform/simcard/SimCardRegisters.h"

class SimCardWindow : public bench::RegisterWindow {
public:
    explicit SimCardWindow(bench::SimCard &card) : m_registers(card) {}
    std::uint32_t BarSize(std::uint32_t bar) const override { return m_registers.BarSize(bar); }
    PlxStatus Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value) override
    {
        return m_registers.Read32(bar, offset, value);
    }
    PlxStatus Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) override
    {
        return m_registers.Write32(bar, offset, value);
    }
    PlxStatus ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words) override
    {
        return m_registers.ReadPort32(bar, offset, words);
    }
    PlxStatus WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) override
    {
        return m_registers.WritePort32(bar, offset, words);
    }
    void WarmPort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) override
    {
        m_registers.WarmPort32(bar, offset, words);
    }

private:
    bench::SimCardRegisters m_registers;
};
