// SimBackend.cpp: the simulated bench: the cards of a "sim:" list, their
// configuration space (IDs at offset 0, zero elsewhere), and their opening,
// which gives a card its register model.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

#include "platform/simcard/SimBackend.h"

#include "platform/card/Notice.h"
#include "platform/simcard/BusDevices.h"
#include "platform/simcard/CardState.h"
#include "platform/simcard/JtagTap.h"
#include "platform/simcard/SimCard.h"
#include "platform/simcard/SimCardRegisters.h"

namespace bench {

namespace {

constexpr std::uint32_t kPlxVendor = DALVO_PLX_VENDOR_ID;
constexpr std::uint32_t kPlx9030 = DALVO_PLX9030_DEVICE_ID;
constexpr std::string_view kEepromOption = "+eeprom=";
constexpr std::string_view kStateOption = "+state=";
constexpr std::string_view kTimedOption = "+timed";
constexpr std::uint32_t kLowestAddress = 0x08; // the 7-bit addresses i2cdetect probes
constexpr std::uint32_t kHighestAddress = 0x77;

// The map key: bus 02, slot 0f gives 0x20F. ParseCard limits slots to 1F, so a slot never spills
// into the bus bits and two positions cannot share a key.
std::uint32_t Position(std::uint32_t bus, std::uint32_t slot) { return (bus << 8) | slot; }

// Each card with a state file leaves its state there once: when its bench
// is replaced or destroyed, or when the process ends (the default bench
// lives until then and is never destroyed). "" or the reasons, joined by "; ".
std::string SaveStates(std::map<std::uint32_t, std::unique_ptr<SimCard>> &cards)
{
    std::string errors;
    for (auto &[position, card] : cards) {
        if (card->stateLock < 0)
            continue;
        const std::string error = SaveCardState(*card);
        if (!error.empty())
            errors += (errors.empty() ? "" : "; ") + error;
    }
    return errors;
}

class SimBackend;

// The benches whose cards keep a state file, for the save at exit. Never
// destroyed: the exit handler runs while static objects go.
std::set<SimBackend *> &BenchesWithState()
{
    static auto *benches = new std::set<SimBackend *>;
    return *benches;
}

// Declared ahead because KeepStateAtExit registers it; its body has to follow the class, since it
// reaches into `cards`.
void SaveStatesAtExit();

class SimBackend final : public Backend {
public:
    std::map<std::uint32_t, std::unique_ptr<SimCard>> cards;

    ~SimBackend() override
    {
        BenchesWithState().erase(this);
        if (const std::string errors = SaveStates(cards); !errors.empty())
            Tell(errors);
    }

    // Each card's state file is locked and loaded, in the order given; at
    // the first refused, the locks taken are given up, nothing saved.
    std::string OpenFiles() override
    {
        for (auto &[position, card] : cards) {
            if (card->statePath.empty())
                continue;
            if (std::string error = OpenCardState(*card); !error.empty()) {
                for (auto &[other, taken] : cards)
                    if (taken->stateLock >= 0) {
                        ::close(taken->stateLock);
                        taken->stateLock = -1;
                    }
                return error;
            }
            KeepStateAtExit();
        }
        return {};
    }

    std::string SaveFiles() override { return SaveStates(cards); }

    void KeepStateAtExit()
    {
        // The initializer of a function's static runs once per process, so a single handler is
        // registered however many benches and cards call this. Inserting the same bench again
        // changes nothing.
        static const bool registered = std::atexit(&SaveStatesAtExit) == 0;
        (void)registered;
        BenchesWithState().insert(this);
    }

    std::uint32_t ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset, PlxStatus &status) override
    {
        Card *card = Find(bus, slot);
        if (card == nullptr) {
            status = PLX_STATUS_NO_DEVICE;
            // All ones is what a read of an empty PCI slot gives on real hardware; the status
            // tells a missing card from a faulty one.
            return 0xFFFFFFFF;
        }
        if ((card->faults & kFaultConfig) != 0) {
            status = PLX_STATUS_IO_ERROR;
            return 0xFFFFFFFF;
        }
        status = PLX_STATUS_OK;
        // Device ID in the high half, vendor ID in the low half: the default card reads
        // 0x903010B5.
        return offset == 0 ? (card->deviceId << 16) | card->vendorId : 0;
    }

    PlxStatus Open(std::uint32_t bus, std::uint32_t slot, Card *&opened) override
    {
        SimCard *card = FindSim(bus, slot);
        if (card == nullptr)
            return PLX_STATUS_NO_DEVICE;
        // The fault is tested before anything changes, so a refused open leaves the card unopened
        // and `opened` untouched.
        if ((card->faults & kFaultOpen) != 0)
            return PLX_STATUS_OPEN_FAILED;
        card->opened = true;
        // The register model is made at the first open and kept, so opening the card again reuses
        // the same one.
        if (!card->window)
            card->window = std::make_unique<SimCardRegisters>(*card);
        opened = card;
        return PLX_STATUS_OK;
    }

    Card *Find(std::uint32_t bus, std::uint32_t slot) override { return FindSim(bus, slot); }

    // A simulated card is function 0 of domain 0000.
    std::vector<PlxPciAddress> List9030() override
    {
        std::vector<PlxPciAddress> found;
        // The map's order is bus, then slot, so the result is sorted whatever the order in the
        // list. A card given other IDs after '@' is left out here, though Find still returns it.
        for (const auto &[position, card] : cards)
            if (card->vendorId == kPlxVendor && card->deviceId == kPlx9030)
                found.push_back({0, card->bus, card->slot, 0});
        return found;
    }

    void Probe(std::uint32_t bus, std::uint32_t slot, ProbeSteps &steps) override
    {
        // Nothing is added for an empty position; the caller sees `steps` unchanged.
        if (FindSim(bus, slot) != nullptr)
            steps.push_back({"bench", PLX_PROBE_PASS,
                             "a simulated card: no kernel driver, lockdown, resource files or Command register", {}});
    }

    std::unique_ptr<RegisterWindow> ProbeWindow(std::uint32_t bus, std::uint32_t slot, std::string &why) override
    {
        SimCard *card = FindSim(bus, slot);
        if (card == nullptr || (card->faults & kFaultOpen) != 0) {
            why = card == nullptr ? "no simulated card there" : "the simulated card refuses to open";
            return nullptr;
        }
        return std::make_unique<SimCardRegisters>(*card);
    }

    // The pointer is borrowed: the map owns the card, and it stays valid as long as the bench
    // does.
    SimCard *FindSim(std::uint32_t bus, std::uint32_t slot)
    {
        const auto found = cards.find(Position(bus, slot));
        return found != cards.end() ? found->second.get() : nullptr;
    }
};

// A state that could not be saved is an error of the program's run: the
// process ends with exit status 3 (the tool's "a device call failed") once
// the reason is told, whatever status it was ending with.
void SaveStatesAtExit()
{
    std::string errors;
    for (SimBackend *bench : BenchesWithState())
        if (const std::string error = SaveStates(bench->cards); !error.empty())
            errors += (errors.empty() ? "" : "; ") + error;
    BenchesWithState().clear();
    if (errors.empty())
        return;
    Tell(errors);
    std::fflush(nullptr);
    ::_exit(3);
}

// Reads a hexadecimal number of 1 to `maxDigits` digits from the front of
// `text` and removes it.
bool TakeHex(std::string_view &text, int maxDigits, std::uint32_t &value)
{
    std::size_t digits = 0;
    // Counts the whole run of digits before judging it, so five digits where four are allowed fail
    // instead of leaving the fifth behind. The cast matters because isxdigit is undefined for
    // negative char values.
    while (digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[digits])) != 0)
        ++digits;
    if (digits == 0 || digits > std::size_t(maxDigits))
        return false;
    // The result needs no check: the characters are known to be hexadecimal, and the callers allow
    // at most 8 digits, which fit 32 bits. Neither `text` nor `value` changes on failure, so a
    // caller can try something else or keep its default.
    std::from_chars(text.data(), text.data() + digits, value, 16);
    text.remove_prefix(digits);
    return true;
}

bool TakeChar(std::string_view &text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// Only a regular file is read, and only once its size is known to fit: a
// device or a pipe would never end, and reading a folder fails half-way.
std::string ReadImage(const std::string &path, std::uintmax_t eepromBytes, std::string &error)
{
    const std::string cannot = "cannot read the EEPROM image \"" + path + "\"";
    std::error_code failure;
    // The error_code overloads report through `failure` instead of throwing. A missing file yields
    // a status that does not exist, so its message goes without the "not a regular file" ending.
    const std::filesystem::file_status status = std::filesystem::status(path, failure);
    if (!std::filesystem::is_regular_file(status)) {
        error = cannot + (std::filesystem::exists(status) ? ": not a regular file" : "");
        return {};
    }
    const std::uintmax_t size = std::filesystem::file_size(path, failure);
    if (failure) {
        error = cannot;
        return {};
    }
    if (size > eepromBytes) {
        error = "the EEPROM image \"" + path + "\" holds " + std::to_string(size) + " bytes, more than the " +
                std::to_string(eepromBytes) + " of the EEPROM";
        return {};
    }
    std::string image(static_cast<std::size_t>(size), '\0');
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened, or that has shrunk since its size was taken, fails this read,
    // so a partial image is never returned.
    if (!file.read(image.data(), static_cast<std::streamsize>(image.size()))) {
        error = cannot;
        return {};
    }
    return image;
}

// The 7-bit addresses devices take on one master's bus, checked for overlap.
bool AddressesFree(const std::vector<I2cDeviceSpec> &devices, std::uint32_t first, int count)
{
    for (const I2cDeviceSpec &device : devices) {
        const std::uint32_t taken = device.address;
        const auto takenCount = std::uint32_t(I2cTypeAddresses(device.type));
        // Two half-open ranges overlap when each starts before the other ends. With 50-53 taken, a
        // device wanting 52-53 is refused (52 < 54 and 50 < 54), while one starting at 54 fits.
        if (first < taken + takenCount && taken < first + std::uint32_t(count))
            return false;
    }
    return true;
}

// "+mN:i2c=AA:TYPE" or "+mN:jtag=IDCODE/IRLEN", taken from the front of
// `text`, up to the next '+'.
bool TakeBusItem(std::string_view &text, SimCard &card, std::string &error)
{
    const std::size_t end = text.find('+', 1);
    std::string_view item = text.substr(0, end);
    const std::string shown = "\"" + std::string(item) + "\": ";
    std::uint32_t number = 0;
    if (!TakeChar(item, '+') || !TakeChar(item, 'm') || !TakeHex(item, 1, number) || number < 1 ||
        number > std::uint32_t(kMastersPerCard) || !TakeChar(item, ':')) {
        error = "unexpected " + shown + "a card's items are +mN:i2c=AA:TYPE, +mN:jtag=IDCODE/IRLEN, +timed, "
                "+eeprom=FILE and last +state=FILE (N 1-" + std::to_string(kMastersPerCard) + ")";
        return false;
    }
    MasterBuses &buses = card.buses[number - 1];
    if (item.starts_with("i2c=")) {
        item.remove_prefix(4);
        std::uint32_t address = 0;
        if (!TakeHex(item, 2, address) || !TakeChar(item, ':')) {
            error = shown + "expected i2c=AA:TYPE, AA the 7-bit address in two hexadecimal digits";
            return false;
        }
        const int count = I2cTypeAddresses(item);
        if (count == 0) {
            error = shown + "unknown I2C device type \"" + std::string(item) + "\"; the types: " + I2cTypeNames();
            return false;
        }
        if (address < kLowestAddress || address + std::uint32_t(count) - 1 > kHighestAddress || address % std::uint32_t(count) != 0) {
            error = shown + "a " + std::string(item) + " takes " + std::to_string(count) +
                    (count == 1 ? " address" : " addresses from a multiple of " + std::to_string(count)) +
                    " within 08-77";
            return false;
        }
        if (!buses.i2c)
            buses.i2c.emplace();
        if (!AddressesFree(*buses.i2c, address, count)) {
            error = shown + "an address of master " + std::to_string(number) + "'s bus is taken twice";
            return false;
        }
        buses.i2c->push_back(I2cDeviceSpec{std::uint8_t(address), std::string(item)});
    } else if (item.starts_with("jtag=")) {
        item.remove_prefix(5);
        TapSpec tap;
        std::uint32_t idcode = 0;
        if (TakeChar(item, '-')) {
            tap.idcode.reset();
        } else if (TakeHex(item, 8, idcode)) {
            tap.idcode = idcode;
        } else {
            error = shown + "expected jtag=IDCODE/IRLEN, IDCODE in hexadecimal or - for none";
            return false;
        }
        if (tap.idcode && (*tap.idcode & 1) == 0) {
            error = shown + "an IDCODE has bit 0 set (a clear first bit means BYPASS)";
            return false;
        }
        const bool slash = TakeChar(item, '/');
        const auto [rest, failure] = std::from_chars(item.data(), item.data() + item.size(), tap.irLength);
        if (!slash || failure != std::errc() || rest != item.data() + item.size() ||
            tap.irLength < JtagTap::kMinIrLength || tap.irLength > JtagTap::kMaxIrLength) {
            error = shown + "expected /IRLEN, the instruction register's length, 2 to 32";
            return false;
        }
        if (!buses.jtag)
            buses.jtag.emplace();
        buses.jtag->push_back(tap);
    } else {
        error = shown + "expected i2c=AA:TYPE or jtag=IDCODE/IRLEN";
        return false;
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    return true;
}

// One CARD of the list; says what is wrong in `error`.
std::unique_ptr<SimCard> ParseCard(std::string_view text, std::string &error)
{
    // Copied before parsing starts, because `text` shrinks as it is read and the messages should
    // show the whole card.
    const std::string quoted = "card \"" + std::string(text) + "\": ";
    std::uint32_t bus = 0;
    std::uint32_t slot = 0;
    if (!TakeHex(text, 8, bus) || !TakeChar(text, '/') || !TakeHex(text, 8, slot)) {
        error = quoted + "expected BUS/SLOT in hexadecimal, without 0x";
        return nullptr;
    }
    if (bus > kMaxBus || slot > kMaxSlot) {
        error = quoted + (bus > kMaxBus ? "bus above FF" : "slot above 1F");
        return nullptr;
    }
    std::uint32_t vendor = kPlxVendor;
    std::uint32_t device = kPlx9030;
    // Without '@' the default IDs stand; once it is there, both numbers and the colon are
    // required.
    if (TakeChar(text, '@') &&
        (!TakeHex(text, 4, vendor) || !TakeChar(text, ':') || !TakeHex(text, 4, device))) {
        error = quoted + "expected @VENDOR:DEVICE, four hexadecimal digits at most each";
        return nullptr;
    }
    auto card = std::make_unique<SimCard>(bus, slot, vendor, device);
    while (TakeChar(text, '!')) {
        // A fault's name ends at the next '!' or at the first item's '+'. That character is left
        // in place, so faults can follow each other but cannot come after an item.
        const std::size_t end = text.find_first_of("!+");
        const std::string_view name = text.substr(0, end);
        const unsigned fault = FaultNamed(name);
        if (fault == 0) {
            error = quoted + "unknown fault \"" + std::string(name) + "\"";
            return nullptr;
        }
        card->faults |= fault;
        text.remove_prefix(name.size());
    }
    // Only the path is kept for now: a later item may still change what hangs on master 1, and the
    // image's size limit depends on that.
    std::optional<std::string> imagePath;
    while (!text.empty()) {
        if (text.starts_with(kStateOption)) {
            text.remove_prefix(kStateOption.size());
            if (text.empty()) {
                error = quoted + "+state= needs a file name";
                return nullptr;
            }
            // The path takes all that is left, so an item written after +state= becomes part of
            // the file name. The list is split at commas earlier, so a name cannot hold one.
            card->statePath = std::string(text);
            break;
        }
        if (text.starts_with(kEepromOption)) {
            // FILE runs to the end of the card, or to its +state= item.
            text.remove_prefix(kEepromOption.size());
            const std::size_t end = text.find(kStateOption);
            imagePath = std::string(text.substr(0, end));
            if (imagePath->empty()) {
                error = quoted + "+eeprom= needs a file name";
                return nullptr;
            }
            // Leaves either nothing or "+state=" at the front. Other items therefore have to come
            // before +eeprom=, or they are read as part of its file name.
            text.remove_prefix(imagePath->size());
            continue;
        }
        // The word has to end here or at a '+'. "+timedx" falls through to TakeBusItem, which
        // rejects it with the list of valid items.
        if (text.starts_with(kTimedOption) && (text.size() == kTimedOption.size() || text[kTimedOption.size()] == '+')) {
            card->time.SetTimed(true);
            text.remove_prefix(kTimedOption.size());
            continue;
        }
        if (!TakeBusItem(text, *card, error)) {
            error = quoted + error;
            return nullptr;
        }
    }
    if (imagePath) {
        // I2cDevices includes the defaults, so +eeprom= works on a card that names no devices. If
        // there are several EEPROMs, the first in the list sets the size limit.
        const std::vector<I2cDeviceSpec> devices = card->I2cDevices(1);
        const auto eeprom = std::find_if(devices.begin(), devices.end(),
                                         [](const I2cDeviceSpec &device) { return EepromTypeBytes(device.type) > 0; });
        if (eeprom == devices.end()) {
            error = quoted + "+eeprom= needs an EEPROM on master 1";
            return nullptr;
        }
        card->eepromImage = ReadImage(*imagePath, EepromTypeBytes(eeprom->type), error);
        // An empty file is a valid image, so success shows only in `error` being empty; it has to
        // be empty on entry too.
        if (!error.empty())
            return nullptr;
    }
    return card;
}

} // namespace

std::string SimItemsHelp()
{
    return "  ITEM is one of: mN:i2c=AA:TYPE (a device at 7-bit address AA, 08-77, on master N's I2C bus, N 1-" +
           std::to_string(kMastersPerCard) + ") "
           "mN:jtag=IDCODE/IRLEN (a TAP on master N's chain, the first nearest TDO; IDCODE in hexadecimal or - "
           "for none, IRLEN 2-32) timed (the buses take bus time)\n"
           "  TYPE is one of: " +
           I2cTypeNames() + "\n";
}

std::unique_ptr<Backend> MakeSimBackend(std::optional<std::string_view> argument, std::string &error)
{
    if (!argument) {
        error = "\"sim\" needs a colon and a list of cards (\"sim:\" alone for none)";
        return nullptr;
    }
    auto backend = std::make_unique<SimBackend>();
    std::string_view list = *argument;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        if (item.empty()) {
            error = "empty card in the list";
            return nullptr;
        }
        auto card = ParseCard(item, error);
        if (!card)
            return nullptr;
        const std::uint32_t position = Position(card->bus, card->slot);
        if (backend->cards.contains(position)) {
            char where[16];
            std::snprintf(where, sizeof where, "%02x/%02x", unsigned(card->bus), unsigned(card->slot));
            error = std::string("card position ") + where + " is given twice";
            return nullptr;
        }
        backend->cards.emplace(position, std::move(card));
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
        if (list.empty()) {
            error = "empty card at the end of the list";
            return nullptr;
        }
    }
    return backend;
}

} // namespace bench
