// HexValue.cpp: hexadecimal reading and writing of the memory-map values.
#include "rules/HexValue.h"

#include <cstdio>

#include "rules/HexText.h"

std::uint32_t ParseHexValue(std::string_view text)
{
    // The same "%x" reading as the frame lists; no digits give 0.
    std::uint32_t value = 0;
    return ReadHexValue(text, value) ? value : 0;
}

std::string FormatHexValue(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}
