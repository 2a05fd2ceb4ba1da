// I2cRegisters.cpp: i2c-tools' number rule and mode letters.
#include "ops/I2cRegisters.h"

#include <cerrno>
#include <cstdlib>

namespace ops {

bool ReadI2cToolsNumber(std::string_view word, std::uint32_t max, std::uint32_t &value)
{
    const std::string text(word);
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ' || text.find('\0') != std::string::npos)
        return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long number = std::strtoul(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != '\0' || errno != 0 || number > max)
        return false;
    value = std::uint32_t(number);
    return true;
}

std::string I2cModeFault(std::string_view job, std::string_view mode, std::string_view allowed)
{
    if (mode.size() == 2 && mode[1] == 'p')
        return std::string(job) + ": mode " + std::string(mode) +
               ": PEC is not offered (the master has no SMBus controller to compute it)";
    if (mode.size() != 1 || allowed.find(mode[0]) == std::string_view::npos) {
        std::string letters;
        for (const char letter : allowed)
            letters += std::string(letters.empty() ? "" : ", ") + letter;
        return std::string(job) + ": mode \"" + std::string(mode) + "\": one of " + letters;
    }
    return {};
}

} // namespace ops
