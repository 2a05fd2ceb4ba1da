// CardPositionFuzz.cpp: fuzz target for the card position grammar: a word
// taken names a bus and a slot in range and prints a position that reads
// back to the same card; a word refused says why; a word with anything but
// hexadecimal digits and the separators is never taken.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "rules/CardPosition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view word(reinterpret_cast<const char *>(data), size);
    CardPosition position{0x1234, 0x5678};
    const PositionFault fault = ReadCardPosition(word, position);
    const int shown = static_cast<int>(size);
    if (fault != PositionFault::None) {
        FUZZ_CHECK(!PositionFaultText(fault).empty(), "\"%.*s\" refused without a reason", shown, word.data());
        FUZZ_CHECK(position.bus == 0x1234 && position.slot == 0x5678, "\"%.*s\" refused but changed the position",
                   shown, word.data());
        return 0;
    }
    FUZZ_CHECK(word.find_first_not_of("0123456789abcdefABCDEF:./") == std::string_view::npos,
               "\"%.*s\" taken with a character the grammar has not", shown, word.data());
    FUZZ_CHECK(position.bus <= 0xFF && position.slot <= 0x1F, "\"%.*s\" gives bus %X slot %X", shown, word.data(),
               unsigned(position.bus), unsigned(position.slot));
    const std::string text = CardPositionText(position.bus, position.slot);
    CardPosition back;
    FUZZ_CHECK(ReadCardPosition(text, back) == PositionFault::None && back.bus == position.bus &&
                   back.slot == position.slot,
               "\"%.*s\" prints as \"%s\", which reads back differently", shown, word.data(), text.c_str());
    return 0;
}
