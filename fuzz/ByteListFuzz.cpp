// ByteListFuzz.cpp: fuzz target for the I2C and JTAG byte lists: parse into
// a list on a heap block of its own size, compare with a line-by-line
// reading of the rule, and read the printed list back.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fuzz/HexReference.h"
#include "rules/HexText.h"

namespace {

// Entries of the text by the rule, each stored byte checked on the way.
std::size_t CheckEntries(std::string_view text, const ByteList &list)
{
    if (text.empty())
        return 0;
    std::size_t entries = 0;
    std::size_t pos = 0;
    for (;;) {
        if (text[pos] == '\r')
            break; // an empty line of CR LF text ends the list
        const std::size_t lf = std::min(text.find('\n', pos), text.size());
        if (entries < kByteListCapacity) {
            const auto read = fuzzref::ReadHex(text.substr(pos, lf - pos));
            const std::uint8_t expected = read ? static_cast<std::uint8_t>(read->value) : 0;
            FUZZ_CHECK(list.bytes[entries] == expected, "entry %zu: byte %02X, the rule reads %02X", entries,
                       list.bytes[entries], expected);
        }
        ++entries;
        if (lf + 1 >= text.size())
            break;
        pos = lf + 1;
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    auto list = std::make_unique<ByteList>();
    std::memset(list.get(), 0xA5, sizeof(ByteList));
    const int entries = ParseByteList(text, *list);

    const std::size_t expected = CheckEntries(text, *list);
    FUZZ_CHECK(entries >= 0 && static_cast<std::size_t>(entries) == expected, "%d entries, the rule counts %zu",
               entries, expected);
    FUZZ_CHECK(list->count == std::min(entries, kByteListCapacity), "count %d for %d entries", list->count, entries);
    for (int i = list->count; i < kByteListCapacity; ++i)
        FUZZ_CHECK(list->bytes[i] == 0, "byte %d past the count is %02X, not cleared", i, list->bytes[i]);

    const std::string shown = FormatByteList(list->bytes, list->count);
    const std::size_t shownSize = list->count == 0 ? 0 : static_cast<std::size_t>(list->count) * 4 - 2;
    FUZZ_CHECK(shown.size() == shownSize, "FormatByteList of %d bytes: %zu characters", list->count, shown.size());
    auto back = std::make_unique<ByteList>();
    FUZZ_CHECK(ParseByteList(shown, *back) == list->count && back->count == list->count,
               "FormatByteList of %d bytes reads back %d", list->count, back->count);
    FUZZ_CHECK(std::memcmp(back->bytes, list->bytes, sizeof list->bytes) == 0,
               "FormatByteList of %d bytes reads back other bytes", list->count);
    return 0;
}
