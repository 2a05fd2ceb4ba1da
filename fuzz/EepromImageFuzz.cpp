// EepromImageFuzz.cpp: fuzz target for EEPROM images, through the real
// path: the input's first byte picks the type (24c01 to 24c512) and the
// rest is the image, cut to the memory's size; it is written page by page
// with acknowledge polling to a simulated EEPROM of that type and read back:
// whole for a type of one address byte (at most 2 KiB, its blocks at
// several device addresses), else (where a whole read takes up to seconds)
// the image and the page after it by one transfer from offset 0. The image
// is at the start, what follows it erased.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/FuzzBench.h"
#include "ops/Eeprom.h"
#include "ops/I2cTransfer.h"

namespace {

// The first `count` bytes of an EEPROM with two address bytes.
std::string ReadStart(const ops::Eeprom &eeprom, std::uint32_t count, std::vector<std::uint8_t> &memory)
{
    std::vector<ops::I2cMessage> messages{{false, eeprom.address, 2, {0, 0}, "w2"}, {true, eeprom.address, count, {}, "r"}};
    const ops::I2cTransferResult result = ops::TransferI2c(eeprom.master, messages);
    if (result.error)
        return result.error.text;
    if (result.nackMessage != 0)
        return "not acknowledged";
    memory = messages[1].data;
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto types = ops::EepromTypes();
    const ops::EepromType &type = types[data[0] % types.size()];
    std::span<const std::uint8_t> image(data + 1, size - 1);
    if (image.size() > type.size)
        image = image.first(type.size);
    FuzzBench bench("sim:0/0a+m2:i2c=50:" + std::string(type.name));
    const ops::Eeprom eeprom{bench.Master(2), &type, ops::kDefaultEepromAddress, {}};
    const std::string written = ops::WriteEeprom(eeprom, image).text;
    FUZZ_CHECK(written.empty(), "%s: the write failed: %s", std::string(type.name).c_str(), written.c_str());
    std::vector<std::uint8_t> memory;
    const bool whole = type.addressBytes == 1;
    const std::uint32_t readBytes =
        whole ? type.size : std::min<std::uint32_t>(type.size, std::uint32_t(image.size()) + type.page);
    const std::string read = whole ? ops::ReadEeprom(eeprom, memory).text : ReadStart(eeprom, readBytes, memory);
    FUZZ_CHECK(read.empty(), "%s: the read failed: %s", std::string(type.name).c_str(), read.c_str());
    FUZZ_CHECK(memory.size() == readBytes, "%zu bytes read of %u", memory.size(), readBytes);
    const auto difference = ops::FirstDifference(image, memory);
    FUZZ_CHECK(!difference, "%s: offset 0x%X reads 0x%02X, 0x%02X written", std::string(type.name).c_str(),
               difference ? difference->offset : 0, difference ? difference->actual : 0,
               difference ? difference->expected : 0);
    for (std::size_t at = image.size(); at < memory.size(); ++at)
        FUZZ_CHECK(memory[at] == 0xFF, "offset 0x%zX not written reads 0x%02X", at, memory[at]);
    return 0;
}
