// BenchValueFuzz.cpp: fuzz target for the MASTERTEST_BENCH grammar. A value
// either makes a bench or says what is wrong; a "sim:" bench holds exactly
// the cards its list names, and its cards written out again make the same
// bench.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "fuzz/FuzzCheck.h"
#include "platform/bench/Backends.h"
#include "platform/simcard/SimCard.h"

namespace {

// What one card of a bench is, as far as the grammar sets it: vendor,
// device, faults, EEPROM image, and the card written out (its bus devices
// and bus time included).
using CardFacts = std::tuple<std::uint32_t, std::uint32_t, unsigned, std::string, std::string>;

std::map<std::uint32_t, CardFacts> CardsOf(bench::Backend &backend)
{
    std::map<std::uint32_t, CardFacts> cards;
    for (std::uint32_t bus = 0; bus <= bench::kMaxBus; ++bus)
        for (std::uint32_t slot = 0; slot <= bench::kMaxSlot; ++slot)
            if (bench::Card *card = backend.Find(bus, slot)) {
                const bench::SimCard *sim = bench::Simulated(card);
                cards[bus << 8 | slot] = {card->vendorId, card->deviceId, card->faults,
                                          sim != nullptr ? sim->eepromImage : std::string(),
                                          sim != nullptr ? sim->Description() : std::string()};
            }
    return cards;
}

// The positions a "sim:" list names, read loosely (the hexadecimal before
// and after the '/' of each item), or nothing when an item has no such form.
std::optional<std::map<std::uint32_t, int>> PositionsNamed(std::string_view list)
{
    std::map<std::uint32_t, int> positions;
    while (!list.empty()) {
        const std::string_view item = list.substr(0, list.find(','));
        std::uint32_t bus = 0;
        std::uint32_t slot = 0;
        char slash = 0;
        if (std::sscanf(std::string(item).c_str(), "%x%c%x", &bus, &slash, &slot) != 3 || slash != '/')
            return std::nullopt;
        ++positions[bus << 8 | slot];
        list.remove_prefix(std::min(list.size(), item.size() + 1));
    }
    return positions;
}

constexpr std::string_view kImageNames[] = {"eeprom-short", "eeprom-full", "eeprom-long"};

// The state file a value may name: in the folder, so that a fuzzed value
// never writes a file anywhere else.
constexpr std::string_view kStateName = "card-state";

// The folder of the EEPROM images and the state file a value may name: made
// once, removed when the fuzzer ends.
struct ImageFolder {
    ImageFolder()
    {
        char name[] = "/tmp/bench-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(name) != nullptr, "no scratch folder");
        path = name;
        const int sizes[] = {3, 256, 300}; // the last is too long for the EEPROM
        for (int i = 0; i < 3; ++i) {
            FILE *image = std::fopen((path + "/" + std::string(kImageNames[i])).c_str(), "wb");
            FUZZ_CHECK(image != nullptr, "cannot write an image");
            for (int b = 0; b < sizes[i]; ++b)
                std::fputc(b ^ 0xA5, image);
            std::fclose(image);
        }
    }
    ~ImageFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

const std::string &ImagePath()
{
    static const ImageFolder folder;
    return folder.path;
}

// Files that are no image: a device that never ends and a folder.
constexpr std::string_view kNoImages[] = {"/dev/zero", "/"};

// The value with each "+eeprom=NAME" naming an image of the folder or one
// of the files that are no image, and each "+state=NAME" the folder's
// state file; nothing when it names another file.
std::optional<std::string> WithImagePaths(std::string_view value)
{
    std::string out;
    constexpr std::string_view kEeprom = "eeprom=";
    constexpr std::string_view kState = "state=";
    for (;;) {
        const std::size_t eeprom = value.find(kEeprom);
        const std::size_t state = value.find(kState);
        const std::size_t at = std::min(eeprom, state);
        if (at == std::string_view::npos)
            break;
        const std::size_t option = at == eeprom ? kEeprom.size() : kState.size();
        out += value.substr(0, at + option);
        value.remove_prefix(at + option);
        // A file name runs to the next comma (an image's also to "+state=").
        std::string_view name = value.substr(0, value.find(','));
        if (at == eeprom)
            name = name.substr(0, name.find("+state="));
        if (at == state && name == kStateName)
            out += ImagePath() + "/" + std::string(name);
        else if (at == eeprom && std::find(std::begin(kNoImages), std::end(kNoImages), name) != std::end(kNoImages))
            out += name;
        else if (at == eeprom && std::find(std::begin(kImageNames), std::end(kImageNames), name) != std::end(kImageNames))
            out += ImagePath() + "/" + std::string(name);
        else
            return std::nullopt;
        value.remove_prefix(name.size());
    }
    return out += value;
}

// The image of the folder that holds `image`, by its size.
std::string_view ImageNamed(const std::string &image)
{
    return kImageNames[image.size() == 3 ? 0 : image.size() == 256 ? 1 : 2];
}

// The cards written out in the grammar's own form.
std::string Written(const std::map<std::uint32_t, CardFacts> &cards)
{
    std::string value = "sim:";
    for (const auto &[position, facts] : cards) {
        const auto &[vendor, device, faults, eeprom, description] = facts;
        value += (value.size() > 4 ? "," : "") + description;
        if (!eeprom.empty())
            value += "+eeprom=" + ImagePath() + "/" + std::string(ImageNamed(eeprom));
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto expanded = WithImagePaths(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!expanded)
        return -1;
    const std::string_view value = *expanded;

    std::string error;
    const auto backend = bench::MakeBackend(value, error);
    FUZZ_CHECK((backend != nullptr) == error.empty(), "a bench %s with the message \"%s\"",
               backend ? "made" : "refused", error.c_str());
    if (!backend || !(value.empty() || value.starts_with("sim:")))
        return 0;

    const auto cards = CardsOf(*backend);
    if (!value.empty()) {
        const auto named = PositionsNamed(value.substr(4));
        FUZZ_CHECK(named.has_value(), "accepted \"%.*s\", whose cards are not all BUS/SLOT", int(value.size()), value.data());
        FUZZ_CHECK(named->size() == cards.size(), "%zu positions named, %zu cards made", named->size(), cards.size());
        for (const auto &[position, times] : *named) {
            FUZZ_CHECK(times == 1, "position %x/%x named %d times and accepted", position >> 8, position & 0xFF, times);
            FUZZ_CHECK(cards.contains(position), "no card at the named position %x/%x", position >> 8, position & 0xFF);
        }
    }
    for (const auto &[position, facts] : cards) {
        PlxStatus status = 0;
        const std::uint32_t ids = backend->ConfigRead(position >> 8, position & 0xFF, 0, status);
        const bool configFault = (std::get<2>(facts) & bench::kFaultConfig) != 0;
        FUZZ_CHECK(ids == (configFault ? 0xFFFFFFFF : std::get<1>(facts) << 16 | std::get<0>(facts)),
                   "card %x/%x reads %08X", position >> 8, position & 0xFF, ids);
    }

    const std::string again = Written(cards);
    std::string againError;
    const auto rebuilt = bench::MakeBackend(again, againError);
    FUZZ_CHECK(rebuilt != nullptr, "\"%s\" is refused: %s", again.c_str(), againError.c_str());
    FUZZ_CHECK(CardsOf(*rebuilt) == cards, "\"%s\" makes another bench", again.c_str());
    return 0;
}
