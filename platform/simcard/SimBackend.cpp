// SimBackend.cpp: the simulated bench: the cards of a "sim:" list, their
// configuration space (IDs at offset 0, zero elsewhere), and their opening,
// which gives a card its register model.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/simcard/SimBackend.h"

#include "platform/simcard/SimCard.h"
#include "platform/simcard/SimCardRegisters.h"

namespace bench {

namespace {

constexpr std::uint32_t kPlxVendor = 0x10B5;
constexpr std::uint32_t kPlx9030 = 0x9030;
constexpr std::string_view kEepromOption = "+eeprom=";
constexpr std::uintmax_t kEepromBytes = 256;

std::uint32_t Position(std::uint32_t bus, std::uint32_t slot) { return (bus << 8) | slot; }

class SimBackend final : public Backend {
public:
    std::map<std::uint32_t, std::unique_ptr<SimCard>> cards;

    std::uint32_t ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset, PlxStatus &status) override
    {
        Card *card = Find(bus, slot);
        if (card == nullptr) {
            status = PLX_STATUS_NO_DEVICE;
            return 0xFFFFFFFF;
        }
        if ((card->faults & kFaultConfig) != 0) {
            status = PLX_STATUS_IO_ERROR;
            return 0xFFFFFFFF;
        }
        status = PLX_STATUS_OK;
        return offset == 0 ? (card->deviceId << 16) | card->vendorId : 0;
    }

    PlxStatus Open(std::uint32_t bus, std::uint32_t slot, Card *&opened) override
    {
        SimCard *card = FindSim(bus, slot);
        if (card == nullptr)
            return PLX_STATUS_NO_DEVICE;
        if ((card->faults & kFaultOpen) != 0)
            return PLX_STATUS_OPEN_FAILED;
        card->opened = true;
        if (!card->window)
            card->window = std::make_unique<SimCardRegisters>(*card);
        opened = card;
        return PLX_STATUS_OK;
    }

    Card *Find(std::uint32_t bus, std::uint32_t slot) override { return FindSim(bus, slot); }

    SimCard *FindSim(std::uint32_t bus, std::uint32_t slot)
    {
        const auto found = cards.find(Position(bus, slot));
        return found != cards.end() ? found->second.get() : nullptr;
    }
};

// Reads a hexadecimal number of 1 to `maxDigits` digits from the front of
// `text` and removes it.
bool TakeHex(std::string_view &text, int maxDigits, std::uint32_t &value)
{
    std::size_t digits = 0;
    while (digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[digits])) != 0)
        ++digits;
    if (digits == 0 || digits > std::size_t(maxDigits))
        return false;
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
std::string ReadImage(const std::string &path, std::string &error)
{
    const std::string cannot = "cannot read the EEPROM image \"" + path + "\"";
    std::error_code failure;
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
    if (size > kEepromBytes) {
        error = "the EEPROM image \"" + path + "\" holds " + std::to_string(size) + " bytes, more than the " +
                std::to_string(kEepromBytes) + " of the EEPROM";
        return {};
    }
    std::string image(static_cast<std::size_t>(size), '\0');
    std::ifstream file(path, std::ios::binary);
    if (!file.read(image.data(), static_cast<std::streamsize>(image.size()))) {
        error = cannot;
        return {};
    }
    return image;
}

// One CARD of the list; says what is wrong in `error`.
std::unique_ptr<SimCard> ParseCard(std::string_view text, std::string &error)
{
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
    if (TakeChar(text, '@') &&
        (!TakeHex(text, 4, vendor) || !TakeChar(text, ':') || !TakeHex(text, 4, device))) {
        error = quoted + "expected @VENDOR:DEVICE, four hexadecimal digits at most each";
        return nullptr;
    }
    auto card = std::make_unique<SimCard>(bus, slot, vendor, device);
    while (TakeChar(text, '!')) {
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
    if (text.starts_with(kEepromOption)) {
        text.remove_prefix(kEepromOption.size());
        if (text.empty()) {
            error = quoted + "+eeprom= needs a file name";
            return nullptr;
        }
        card->eepromImage = ReadImage(std::string(text), error);
        if (!error.empty())
            return nullptr;
        text = {};
    }
    if (!text.empty()) {
        error = quoted + "unexpected \"" + std::string(text) + "\"";
        return nullptr;
    }
    return card;
}

} // namespace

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
