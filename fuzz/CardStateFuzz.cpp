// CardStateFuzz.cpp: fuzz target for the simulated card's state file. Any
// text is refused with a reason or taken; a state taken is saved again as
// it was read, and that text loads into a fresh card of the same
// description and saves to the same text. The file's checksum line is
// taken off only where it matches, and put back as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/simcard/BusTime.h"
#include "platform/simcard/CardState.h"

namespace {

// The default card, with a sensor and a chain of two on master 2: every
// kind of device has its part in the file.
std::unique_ptr<bench::SimCard> MakeCard()
{
    auto card = std::make_unique<bench::SimCard>(0, 0x0A, 0x10B5, 0x9030);
    card->buses[1].i2c = std::vector<bench::I2cDeviceSpec>{{0x48, "lm75"}, {0x50, "24c32"}};
    card->buses[1].jtag = std::vector<bench::TapSpec>{{0x4BA00477, 4}, {std::nullopt, 5}};
    return card;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A clock that stands still makes a saved text depend on the state alone.
    bench::BusTime::Freeze();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string why;
    const std::string_view unsealed = bench::UnsealStateText(text, why);
    if (why.empty())
        FUZZ_CHECK(bench::SealStateText(std::string(unsealed)) == text, "a sealed text unsealed and sealed again changed");
    auto card = MakeCard();
    if (!bench::LoadCardStateText(*card, text).empty())
        return 0;
    const std::string saved = bench::CardStateText(*card);
    auto again = MakeCard();
    const std::string error = bench::LoadCardStateText(*again, saved);
    FUZZ_CHECK(error.empty(), "a saved state is refused: %s", error.c_str());
    FUZZ_CHECK(bench::CardStateText(*again) == saved, "a state loaded and saved again changed");
    return 0;
}
