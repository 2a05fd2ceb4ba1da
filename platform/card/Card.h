// Card.h: one card of the bench as both libraries see it: position, IDs,
// injected faults and its register window. A simulated card adds its
// masters (platform/simcard/SimCard.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/card/RegisterWindow.h"

namespace bench {

constexpr int kMastersPerCard = 4;
constexpr std::uint32_t kMaxBus = 0xFF;
constexpr std::uint32_t kMaxSlot = 0x1F;

// Faults a simulated card can be given, by name (MASTERTEST_BENCH "!NAME",
// bench::InjectFault).
enum Fault : unsigned {
    kFaultOpen = 1u << 0,   // PlxPciDeviceOpen fails with PLX_STATUS_OPEN_FAILED
    kFaultReset = 1u << 1,  // the bridge's registers (BAR0) refuse every access: PlxPciBoardReset fails with IO_ERROR
    kFaultConfig = 1u << 2, // configuration reads fail: 0xFFFFFFFF, PLX_STATUS_IO_ERROR
};

struct FaultInfo {
    std::string_view name;
    Fault fault;
    std::string_view help;
};
std::span<const FaultInfo> Faults();
// 0 for an unknown name.
unsigned FaultNamed(std::string_view name);

// What a card tells the bench that opened it.
class CardEvents {
public:
    // A run of words reached a master's emitter FIFO port.
    virtual void EmitterFifoWritten() = 0;

protected:
    ~CardEvents() = default;
};

struct Card {
    Card(std::uint32_t bus, std::uint32_t slot, std::uint32_t vendorId, std::uint32_t deviceId, bool simulated);
    virtual ~Card() = default;
    Card(const Card &) = delete;
    Card &operator=(const Card &) = delete;

    // "card@BB:SS"
    std::string Name() const;

    std::uint32_t bus;
    std::uint32_t slot;
    std::uint32_t vendorId;
    std::uint32_t deviceId;
    bool simulated; // a SimCard
    unsigned faults = 0;
    bool opened = false;
    // The card's registers, set by the backend when the card is opened;
    // null when none can be reached.
    std::unique_ptr<RegisterWindow> window;
    // The bench that opened the card, told of what the card does; null
    // before it is opened.
    CardEvents *events = nullptr;
};

} // namespace bench
