// BarTableFuzz.cpp: fuzz target for the reader of a device's sysfs
// `resource` table. A text either gives a table or names its first
// malformed line; a table written out again as the kernel writes it reads
// as the same table.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/machine/ResourceWindow.h"

namespace {

bool operator==(const bench::BarRegion &a, const bench::BarRegion &b)
{
    return a.start == b.start && a.size == b.size && a.io == b.io;
}

std::string Written(const bench::BarTable &bars)
{
    std::string text;
    for (const bench::BarRegion &bar : bars) {
        char line[80];
        const unsigned long long start = bar.size != 0 ? bar.start : 0;
        const unsigned long long last = bar.size != 0 ? bar.start + bar.size - 1 : 0;
        std::snprintf(line, sizeof line, "0x%016llx 0x%016llx 0x%016llx\n", start, last,
                      bar.size == 0 ? 0ull : bar.io ? 0x40101ull : 0x40200ull);
        text += line;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    bench::BarTable bars;
    std::string error;
    if (!bench::ParseBarTable(text, bars, error)) {
        FUZZ_CHECK(error.starts_with("malformed line "), "refused with \"%s\"", error.c_str());
        return 0;
    }
    FUZZ_CHECK(error.empty(), "accepted with the message \"%s\"", error.c_str());
    for (const bench::BarRegion &bar : bars)
        FUZZ_CHECK(bar.size == 0 || bar.start + (bar.size - 1) >= bar.start, "BAR at %llx of %llx bytes wraps",
                   static_cast<unsigned long long>(bar.start), static_cast<unsigned long long>(bar.size));
    bench::BarTable again;
    FUZZ_CHECK(bench::ParseBarTable(Written(bars), again, error), "its own table refused: %s", error.c_str());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // An absent BAR keeps no start.
        bench::BarRegion expected = bars[i];
        if (expected.size == 0)
            expected = {};
        FUZZ_CHECK(again[i] == expected, "BAR%zu reads differently once written out", i);
    }
    return 0;
}
