// BenchControl.cpp: the benches of Bench.h over their runtimes.
#include "platform/bench/Bench.h"

#include "platform/bench/Runtime.h"
#include "platform/simcard/I2cEeprom.h"
#include "platform/simcard/SimCard.h"

namespace bench {

namespace {

// Carries out a bench's control calls on the runtime behind it: the one the bench owns, or the
// process-wide default. Calls on a master go through a lookup that yields null when there is no
// simulated card at that place or the number is outside 1 to kMastersPerCard, and the callers turn
// null into false or an empty optional. Faults and window changes act on the card record directly.
// Bus time is kept apart from the runtimes.
SimMaster *MasterAt(Runtime &runtime, std::uint32_t bus, std::uint32_t slot, int master)
{
    SimCard *card = Simulated(runtime.FindCard(bus, slot));
    if (card == nullptr || master < 1 || master > kMastersPerCard)
        return nullptr;
    return &card->Master(master);
}

std::vector<std::uint8_t> Copy(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

} // namespace

// The static bench is made on the first call and owns no runtime, so references to it stay good
// across ResetForTests.
Bench &Bench::Default()
{
    static Bench bench(nullptr);
    return bench;
}

std::unique_ptr<Bench> Bench::Make(std::string_view value, std::string &error)
{
    auto runtime = Runtime::Make(value, error);
    if (!runtime)
        return nullptr;
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<Bench>(new Bench(std::move(runtime)));
}

Bench::Bench(std::unique_ptr<Runtime> owned) : m_owned(std::move(owned)) {}

// Defined here because the header only declares Runtime, and the unique_ptr needs the full type to
// delete it.
Bench::~Bench() = default;

// The default runtime is looked up on each call and not kept, since ResetForTests replaces it.
Runtime &Bench::Use() { return m_owned ? *m_owned : Runtime::Get(); }

void ResetForTests()
{
    // The clock is shared by all benches, so a new default runtime alone would leave it frozen for
    // the next test.
    ReleaseBusTime();
    Runtime::ResetDefault();
}

std::string Bench::Configure(std::string_view value) { return Use().Configure(value); }

std::uint32_t Bench::ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset, PlxStatus *status)
{
    return Use().ConfigRead(bus, slot, offset, status);
}

PlxStatus Bench::Open(DeviceLocation *location, PlxDeviceHandle *handle) { return Use().Open(location, handle); }

void Bench::SetObserver(PlxCallObserver observer, void *context) { Use().Calls().SetObserver(observer, context); }

void Bench::EnableJournal(bool on) { Use().Calls().EnableJournal(on); }
std::vector<Call> Bench::Journal() { return Use().Calls().Journal(); }
std::uint64_t Bench::JournalDropped() { return Use().Calls().JournalDropped(); }
void Bench::ClearJournal() { Use().Calls().ClearJournal(); }

void Bench::AfterEmitterWrite(std::uint64_t k, std::function<void()> callback)
{
    Use().AfterEmitterWrite(k, std::move(callback));
}

bool Bench::InjectFault(std::uint32_t bus, std::uint32_t slot, std::string_view fault)
{
    Card *card = Use().FindCard(bus, slot);
    const unsigned bit = FaultNamed(fault);
    if (card == nullptr || !card->simulated || bit == 0)
        return false;
    // Faults add up: "open" followed by "reset" leaves both set, and repeating a name changes
    // nothing.
    card->faults |= bit;
    return true;
}

bool Bench::PreloadReceiver(std::uint32_t bus, std::uint32_t slot, int master, std::span<const std::uint32_t> words)
{
    SimMaster *sim = MasterAt(Use(), bus, slot, master);
    return sim != nullptr && sim->Preload(words);
}

bool Bench::RaiseStatusFlags(std::uint32_t bus, std::uint32_t slot, int master, std::uint32_t flags)
{
    SimMaster *sim = MasterAt(Use(), bus, slot, master);
    if (sim == nullptr)
        return false;
    sim->RaiseFlags(flags);
    return true;
}

bool Bench::ReplaceWindow(std::uint32_t bus, std::uint32_t slot, std::unique_ptr<RegisterWindow> window)
{
    Card *card = Use().FindCard(bus, slot);
    if (card == nullptr || !card->opened)
        return false;
    card->window = std::move(window);
    // Another window is another card to the driver: its CONTROL is read again.
    card->controlKnown = 0;
    return true;
}

std::string Bench::Refusal(std::uint32_t bus, std::uint32_t slot)
{
    const Card *card = Use().FindCard(bus, slot);
    return card != nullptr ? card->refusal : std::string();
}

std::optional<MasterState> Bench::InspectMaster(std::uint32_t bus, std::uint32_t slot, int master)
{
    SimMaster *sim = MasterAt(Use(), bus, slot, master);
    if (sim == nullptr)
        return std::nullopt;
    return MasterState{sim->Status(), sim->Control(), Copy(sim->I2cBuffer().View()), Copy(sim->TdiBuffer().View()),
                       Copy(sim->TmsBuffer().View())};
}

void FreezeBusTime() { BusTime::Freeze(); }
void AdvanceBusTime(std::int64_t nanoseconds) { BusTime::Advance(nanoseconds); }
void ReleaseBusTime() { BusTime::Release(); }

std::optional<std::vector<std::uint8_t>> Bench::EepromContent(std::uint32_t bus, std::uint32_t slot)
{
    SimMaster *sim = MasterAt(Use(), bus, slot, 1);
    // The null test in the loop condition lets an unknown card fall through to nullopt. Devices
    // are tried in order, so with another device at 0 and an EEPROM at 1, the memory of device 1
    // is returned.
    for (std::size_t i = 0; sim != nullptr && i < sim->I2c().Devices(); ++i)
        if (const auto *eeprom = dynamic_cast<const I2cEeprom *>(sim->I2c().Device(i)))
            return Copy(eeprom->Memory());
    return std::nullopt;
}

} // namespace bench
