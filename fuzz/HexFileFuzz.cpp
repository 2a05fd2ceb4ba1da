// HexFileFuzz.cpp: fuzz target for the reading of frame files and of
// "plx-i2c.txt": the input becomes a file, read into buffers of the frame's
// and of the byte list's capacity, and is checked against a token-by-token
// reading of the "%x" rule.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/HexReference.h"
#include "rules/Clamp.h"
#include "rules/HexFile.h"
#include "rules/HexText.h"

namespace {

constexpr std::uint32_t kStale = 0xDEADBEEF;

// The file the input is written to: a memory file, reopened by its name.
const std::string &InputPath()
{
    static const std::string path = [] {
        const int fd = memfd_create("hexfile-input", 0);
        FUZZ_CHECK(fd >= 0, "memfd_create failed");
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void WriteInput(std::string_view data)
{
    const int fd = std::stoi(InputPath().substr(std::string_view("/proc/self/fd/").size()));
    FUZZ_CHECK(ftruncate(fd, 0) == 0, "ftruncate failed");
    FUZZ_CHECK(pwrite(fd, data.data(), data.size(), 0) == static_cast<ssize_t>(data.size()), "pwrite failed");
}

struct Expected {
    std::vector<std::uint32_t> values;
    bool stopped = false;
    int line = 1;
    int column = 1;
};

// Token by token: white space, then one conversion; a token that does not
// convert ends the reading where it begins.
Expected ReadByRule(std::string_view text)
{
    Expected expected;
    std::size_t pos = 0;
    int line = 1;
    int column = 1;
    const auto advanceTo = [&](std::size_t to) {
        for (; pos < to; ++pos) {
            if (text[pos] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
    };
    for (;;) {
        std::size_t start = pos;
        while (start < text.size() && fuzzref::IsSpace(text[start]))
            ++start;
        advanceTo(start);
        if (pos == text.size())
            return expected;
        const auto read = fuzzref::ReadHex(text, pos);
        if (!read) {
            expected.stopped = true;
            expected.line = line;
            expected.column = column;
            return expected;
        }
        expected.values.push_back(read->value);
        advanceTo(read->end);
    }
}

void CheckRead(const Expected &expected, std::size_t capacity)
{
    auto into = std::make_unique<std::uint32_t[]>(capacity);
    std::fill_n(into.get(), capacity, kStale);
    const HexFileRead read = ReadHexFile(InputPath().c_str(), std::span<std::uint32_t>(into.get(), capacity));

    FUZZ_CHECK(read.failure == HexFileRead::Failure::None, "reading failed with errno %d", read.error);
    FUZZ_CHECK(read.values == static_cast<std::int64_t>(expected.values.size()),
               "%lld values read, the rule reads %zu", static_cast<long long>(read.values), expected.values.size());
    const std::size_t stored = std::min(capacity, expected.values.size());
    for (std::size_t i = 0; i < stored; ++i)
        FUZZ_CHECK(into[i] == expected.values[i], "value %zu is %08X, the rule reads %08X", i, into[i],
                   expected.values[i]);
    for (std::size_t i = stored; i < capacity; ++i)
        FUZZ_CHECK(into[i] == kStale, "word %zu past the %zu values read was written", i, stored);

    FUZZ_CHECK(read.stopped == expected.stopped, "stopped %d, the rule %d", read.stopped, expected.stopped);
    if (!read.stopped)
        return;
    FUZZ_CHECK(read.line == expected.line && read.column == expected.column,
               "stopped at line %d column %d, the bad token is at line %d column %d", read.line, read.column,
               expected.line, expected.column);
    const std::string message = DescribeStop(read);
    FUZZ_CHECK(!read.token.empty() && !message.empty(), "a stop without its token");
    FUZZ_CHECK(std::all_of(message.begin(), message.end(), [](char c) { return c >= 0x20 && c < 0x7F; }),
               "the stop message holds unprintable characters");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    WriteInput(text);
    const Expected expected = ReadByRule(text);
    CheckRead(expected, kFrameWordCount);   // a frame file
    CheckRead(expected, kByteListCapacity); // "plx-i2c.txt"
    return 0;
}
