// I2cTransferFuzz.cpp: fuzz target for i2ctransfer's message syntax, through
// the real path: the input split at blanks as a shell splits a command
// line, the words parsed, and the messages taken run on a simulated bus with
// an EEPROM, a sensor and a free address. A transfer refused or failed says
// why; one that every device acknowledged gives every read its whole
// length.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzBench.h"
#include "ops/I2cTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream text(std::string(reinterpret_cast<const char *>(data), size));
    std::vector<std::string> words;
    for (std::string word; text >> word;)
        words.push_back(word);
    std::vector<ops::I2cMessage> messages;
    const std::string refused = ops::ParseI2cMessages(words, messages);
    if (!refused.empty())
        return 0;
    FUZZ_CHECK(!messages.empty() && messages.size() <= ops::kMaxI2cMessages, "%zu messages taken", messages.size());
    std::uint64_t bytes = 0;
    for (const ops::I2cMessage &message : messages) {
        FUZZ_CHECK(message.address >= 0x08 && message.address <= 0x77, "address 0x%02X taken", message.address);
        FUZZ_CHECK(message.length <= ops::kMaxI2cMessageLength, "length %u taken", message.length);
        FUZZ_CHECK(message.read || message.data.size() == message.length, "a write of %u bytes holds %zu",
                   message.length, message.data.size());
        bytes += message.length;
    }
    // Long transfers are parsed, but only the short ones run, so that an
    // input costs milliseconds.
    if (bytes > 512)
        return 0;
    FuzzBench bench("sim:0/0a+m2:i2c=50:24c32+m2:i2c=48:lm75");
    const ops::I2cTransferResult result = ops::TransferI2c(bench.Master(2), messages);
    FUZZ_CHECK(!result.error, "the bus failed: %s", result.error.text.c_str());
    FUZZ_CHECK(result.nackMessage <= messages.size(), "a NACK in message %zu of %zu", result.nackMessage,
               messages.size());
    if (result.nackMessage != 0)
        return 0;
    for (std::size_t at = 0; at < messages.size(); ++at)
        FUZZ_CHECK(!messages[at].read || messages[at].data.size() == messages[at].length,
                   "message %zu read %zu of %u bytes", at + 1, messages[at].data.size(), messages[at].length);
    return 0;
}
