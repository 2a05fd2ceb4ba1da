// BenchControl.cpp: the test control of Bench.h over the shared bench.
#include "platform/bench/Bench.h"

#include "platform/bench/Runtime.h"
#include "platform/simcard/I2cEeprom.h"
#include "platform/simcard/SimCard.h"

namespace bench {

namespace {

SimMaster *MasterAt(std::uint32_t bus, std::uint32_t slot, int master)
{
    SimCard *card = Simulated(Runtime::Get().FindCard(bus, slot));
    if (card == nullptr || master < 1 || master > kMastersPerCard)
        return nullptr;
    return &card->Master(master);
}

std::vector<std::uint8_t> Copy(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

} // namespace

std::string Configure(std::string_view value) { return Runtime::Get().Configure(value); }

void ResetForTests()
{
    Configure("");
    EnableJournal(false);
    ClearJournal();
}

void EnableJournal(bool on) { Runtime::Get().Calls().EnableJournal(on); }
std::vector<Call> Journal() { return Runtime::Get().Calls().Journal(); }
std::uint64_t JournalDropped() { return Runtime::Get().Calls().JournalDropped(); }
void ClearJournal() { Runtime::Get().Calls().ClearJournal(); }

void AfterEmitterWrite(std::uint64_t k, std::function<void()> callback)
{
    Runtime::Get().AfterEmitterWrite(k, std::move(callback));
}

bool InjectFault(std::uint32_t bus, std::uint32_t slot, std::string_view fault)
{
    Card *card = Runtime::Get().FindCard(bus, slot);
    const unsigned bit = FaultNamed(fault);
    if (card == nullptr || !card->simulated || bit == 0)
        return false;
    card->faults |= bit;
    return true;
}

bool PreloadReceiver(std::uint32_t bus, std::uint32_t slot, int master, std::span<const std::uint32_t> words)
{
    SimMaster *sim = MasterAt(bus, slot, master);
    return sim != nullptr && sim->Preload(words);
}

bool RaiseStatusFlags(std::uint32_t bus, std::uint32_t slot, int master, std::uint32_t flags)
{
    SimMaster *sim = MasterAt(bus, slot, master);
    if (sim == nullptr)
        return false;
    sim->RaiseFlags(flags);
    return true;
}

bool ReplaceWindow(std::uint32_t bus, std::uint32_t slot, std::unique_ptr<RegisterWindow> window)
{
    Card *card = Runtime::Get().FindCard(bus, slot);
    if (card == nullptr || !card->opened)
        return false;
    card->window = std::move(window);
    return true;
}

std::optional<MasterState> InspectMaster(std::uint32_t bus, std::uint32_t slot, int master)
{
    SimMaster *sim = MasterAt(bus, slot, master);
    if (sim == nullptr)
        return std::nullopt;
    return MasterState{sim->Status(), sim->Control(), Copy(sim->I2cBuffer().View()), Copy(sim->TdiBuffer().View()),
                       Copy(sim->TmsBuffer().View())};
}

std::optional<std::vector<std::uint8_t>> EepromContent(std::uint32_t bus, std::uint32_t slot)
{
    SimMaster *sim = MasterAt(bus, slot, 1);
    const auto *eeprom = sim != nullptr ? dynamic_cast<const I2cEeprom *>(sim->I2c().Device(0)) : nullptr;
    if (eeprom == nullptr)
        return std::nullopt;
    return Copy(eeprom->Memory());
}

} // namespace bench
