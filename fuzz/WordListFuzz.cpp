// WordListFuzz.cpp: fuzz target for the frame text's word list: parse into a
// buffer of exactly the frame's capacity, compare with a line-by-line reading
// of the rule, and read the printed frame back.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fuzz/HexReference.h"
#include "rules/Clamp.h"
#include "rules/HexText.h"

namespace {

constexpr std::uint32_t kStale = 0xDEADBEEF;

// Reads the text line by line as the rule says and checks each stored word;
// returns the number of lines.
std::size_t CheckLines(std::string_view text, const std::uint32_t *words, std::size_t capacity)
{
    if (text.empty())
        return 0;
    std::size_t lines = 0;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t lf = std::min(text.find('\n', pos), text.size());
        if (lines < capacity) {
            const auto read = fuzzref::ReadHex(text.substr(pos, lf - pos));
            const std::uint32_t expected = read ? read->value : 0u;
            FUZZ_CHECK(words[lines] == expected, "line %zu: word %08X, the rule reads %08X", lines, words[lines],
                       expected);
        }
        ++lines;
        if (lf + 1 >= text.size())
            break;
        pos = lf + 1;
    }
    return lines;
}

void CheckReadsBack(const std::uint32_t *words, int count)
{
    auto back = std::make_unique<std::uint32_t[]>(kFrameWordCount);
    const std::span<std::uint32_t> backSpan(back.get(), kFrameWordCount);

    const std::string lines = FormatWordLines(words, count);
    FUZZ_CHECK(lines.size() == static_cast<std::size_t>(count) * 10, "FormatWordLines of %d words: %zu characters",
               count, lines.size());
    FUZZ_CHECK(ParseWordList(lines, backSpan) == count, "FormatWordLines of %d words reads back another count",
               count);
    FUZZ_CHECK(std::equal(words, words + count, back.get()), "FormatWordLines of %d words reads back other words",
               count);

    if (count == 0)
        return; // the word list shows word 0 even then
    const std::string list = FormatWordList(words, count);
    FUZZ_CHECK(list.size() == static_cast<std::size_t>(count) * 10 - 2, "FormatWordList of %d words: %zu characters",
               count, list.size());
    FUZZ_CHECK(ParseWordList(list, backSpan) == count, "FormatWordList of %d words reads back another count", count);
    FUZZ_CHECK(std::equal(words, words + count, back.get()), "FormatWordList of %d words reads back other words",
               count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    // A heap block of exactly the frame's capacity: a word stored past it is
    // an AddressSanitizer report.
    auto words = std::make_unique<std::uint32_t[]>(kFrameWordCount);
    std::fill_n(words.get(), kFrameWordCount, kStale);
    const int count = ParseWordList(text, std::span<std::uint32_t>(words.get(), kFrameWordCount));

    const std::size_t lines = CheckLines(text, words.get(), kFrameWordCount);
    FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) == lines, "count %d for a text of %zu lines", count,
               lines);
    for (std::size_t i = std::min<std::size_t>(lines, kFrameWordCount); i < kFrameWordCount; ++i)
        FUZZ_CHECK(words[i] == 0, "word %zu past the %zu lines is %08X, not cleared", i, lines, words[i]);

    const int kept = ClampWordCount(count).kept;
    FUZZ_CHECK(kept == std::min(count, kFrameWordCount), "ClampWordCount(%d) gave %d", count, kept);
    CheckReadsBack(words.get(), kept);
    return 0;
}
