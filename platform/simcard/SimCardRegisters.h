// SimCardRegisters.h: the simulated card at register level: the bridge's
// registers in BAR0 and the four masters' blocks in BAR2, with the side
// effects docs/registers.md gives; the frame engine, the EEPROM and the TAP
// sit behind the masters' ports.
#pragma once

#include <array>

#include "platform/registers/BridgeRegisters.h"
#include "platform/card/RegisterWindow.h"

namespace bench {

struct SimCard;
class SimMaster;

class SimCardRegisters final : public RegisterWindow {
public:
    explicit SimCardRegisters(SimCard &card);

    std::uint32_t BarSize(std::uint32_t bar) const override;
    PlxStatus Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value) override;
    PlxStatus Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) override;
    PlxStatus ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words) override;
    PlxStatus WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) override;
    // An emitter port's write is rehearsed on the card's rehearsal master.
    void WarmPort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) override;

private:
    // The master whose block holds `offset` of BAR2, or null while the
    // bridge holds the local bus in reset.
    SimMaster *MasterAt(std::uint32_t offset);
    // The bridge's software reset holds the masters' local bus.
    bool LocalBusInReset() const;
    bool BridgeRefuses() const;
    std::uint32_t ReadMaster(SimMaster &master, std::uint32_t offset);
    void WriteMaster(SimMaster &master, std::uint32_t offset, std::uint32_t value);
    // A frame handed to a master (words written while HOLD is clear, or HOLD
    // cleared): a card that keeps its state writes it now, so a process
    // killed later (even by SIGKILL) leaves what the card would keep. A
    // write that fails here is told by the save at the end.
    void FrameHandedOver();

    SimCard &m_card;
};

} // namespace bench
