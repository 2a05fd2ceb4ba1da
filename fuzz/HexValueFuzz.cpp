// HexValueFuzz.cpp: fuzz target for the memory-map edits' hexadecimal
// numbers: each text reads as the "%x" rule reads it (no digit gives 0), and
// every printed value reads back.
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fuzz/HexReference.h"
#include "rules/HexValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto read = fuzzref::ReadHex(text);
    const std::uint32_t expected = read ? read->value : 0u;
    const std::uint32_t value = ParseHexValue(text);
    FUZZ_CHECK(value == expected, "\"%.*s\" reads %08X, the rule reads %08X", static_cast<int>(size), text.data(),
               value, expected);

    const std::string shown = FormatHexValue(value);
    FUZZ_CHECK(!shown.empty() && shown.size() <= 8, "%08X shown as \"%s\"", value, shown.c_str());
    FUZZ_CHECK(ParseHexValue(shown) == value, "%08X shown as \"%s\" reads back differently", value, shown.c_str());
    return 0;
}
