// FramesBenchmark.cpp: the hex list parse and print rules on a full frame,
// each beside the same work done with sscanf("%x") and snprintf("%.8X"), and
// a closing table of the figures: each rule under 5 us and at least 5 times
// faster than its C library twin in the same run. The exit status is 1 when
// a figure is missed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "benchmarks/support/BenchmarkFigures.h"
#include "rules/Clamp.h"
#include "rules/HexText.h"

namespace {

// The generator is seeded with a constant and std::mt19937's sequence is fixed by the standard, so
// each run parses and prints the same words and its figures can be set beside those of another
// run.
std::array<std::uint32_t, kFrameWordCount> RandomWords()
{
    std::array<std::uint32_t, kFrameWordCount> words{};
    std::mt19937 random(20240607);
    for (std::uint32_t &word : words)
        word = static_cast<std::uint32_t>(random());
    return words;
}

// The three inputs are built in the order they stand here: both texts are made from kWords, so it
// must stay above them.
const std::array<std::uint32_t, kFrameWordCount> kWords = RandomWords();
const std::string kFrameText = FormatWordLines(kWords.data(), kFrameWordCount);
// Each byte is the low eight bits of the word at the same index, so 0x12345678 gives 78;
// BM_FormatByteList and its twin take their bytes the same way.
const std::string kByteText = [] {
    std::array<std::uint8_t, kByteListCapacity> bytes{};
    for (int i = 0; i < kByteListCapacity; ++i)
        bytes[i] = static_cast<std::uint8_t>(kWords[i]);
    return FormatByteList(bytes.data(), kByteListCapacity);
}();

// The C library twins: each line copied into a line buffer and read with
// sscanf, as the rules read a line; each number printed with snprintf.
template <class Store>
int ScanLines(const std::string &text, Store store)
{
    int count = 0;
    const char *pos = text.c_str();
    const char *const end = pos + text.size();
    while (pos < end) {
        const char *lf = static_cast<const char *>(std::memchr(pos, '\n', end - pos));
        const char *lineEnd = lf != nullptr ? lf : end;
        char line[80] = {};
        // At most 79 characters are copied into the zeroed buffer, so a terminator always remains
        // for sscanf; a carriage return that comes along ends the number.
        std::memcpy(line, pos, std::min<std::size_t>(lineEnd - pos, sizeof line - 1));
        unsigned value = 0;
        if (std::sscanf(line, "%x", &value) == 1)
            store(count, value);
        ++count;
        // After a last line without a line feed this lies past end and stops the loop; after a
        // final line feed it equals end, so no empty extra line is counted.
        pos = lineEnd + 1;
    }
    return count;
}

// The format must take one unsigned and give at most 15 characters, and count may not exceed
// kFrameWordCount.
std::string PrintWords(const char *format, int count)
{
    std::string text;
    // Eight digits and a CR LF make ten characters a word, so the text does not grow while it is
    // filled.
    text.reserve(static_cast<std::size_t>(count) * 10);
    char number[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(number, sizeof number, format, static_cast<unsigned>(kWords[i]));
        text += number;
    }
    return text;
}

// A frame buffer of the console's size, which both readers fill.
std::uint32_t s_frame[kFrameWordCount];

void BM_ParseWordList(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseWordList(kFrameText, s_frame));
        // Makes the compiler treat the stored words as read, so that the writes to s_frame are not
        // dropped from the timing.
        benchmark::ClobberMemory();
    }
}

void BM_ParseWordList_sscanf(benchmark::State &state)
{
    for (auto _ : state) {
        // Clearing is part of the timed work: a word whose line does not parse is then left at 0.
        std::memset(s_frame, 0, sizeof s_frame);
        benchmark::DoNotOptimize(
            ScanLines(kFrameText, [](int i, unsigned value) { s_frame[i] = value; }));
        benchmark::ClobberMemory();
    }
}

void BM_ParseByteList(benchmark::State &state)
{
    ByteList list;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseByteList(kByteText, list));
        benchmark::ClobberMemory();
    }
}

void BM_ParseByteList_sscanf(benchmark::State &state)
{
    ByteList list;
    for (auto _ : state) {
        std::memset(&list, 0, sizeof list);
        list.count = ScanLines(kByteText, [&](int i, unsigned value) { list.bytes[i] = static_cast<std::uint8_t>(value); });
        benchmark::DoNotOptimize(list);
        benchmark::ClobberMemory();
    }
}

void BM_FormatWordList(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatWordList(kWords.data(), kFrameWordCount));
}

void BM_FormatWordList_snprintf(benchmark::State &state)
{
    for (auto _ : state) {
        // All words but the last go through PrintWords with their CR LF; the last is added bare,
        // so the text ends without a line break, unlike that of BM_FormatWordLines_snprintf.
        std::string text = PrintWords("%.8X\r\n", kFrameWordCount - 1);
        char last[16];
        std::snprintf(last, sizeof last, "%.8X", static_cast<unsigned>(kWords[kFrameWordCount - 1]));
        text += last;
        benchmark::DoNotOptimize(text);
    }
}

void BM_FormatWordLines(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatWordLines(kWords.data(), kFrameWordCount));
}

void BM_FormatWordLines_snprintf(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PrintWords("%.8X\r\n", kFrameWordCount));
}

void BM_FormatByteList(benchmark::State &state)
{
    // The bytes are made before the loop, so only the printing is timed.
    std::array<std::uint8_t, kByteListCapacity> bytes{};
    for (int i = 0; i < kByteListCapacity; ++i)
        bytes[i] = static_cast<std::uint8_t>(kWords[i]);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatByteList(bytes.data(), kByteListCapacity));
}

void BM_FormatByteList_snprintf(benchmark::State &state)
{
    for (auto _ : state) {
        std::string text;
        text.reserve(kByteListCapacity * 4);
        char number[8];
        for (int i = 0; i < kByteListCapacity; ++i) {
            // The precision is a minimum, not a limit: without the mask a whole word would print
            // up to eight digits instead of two.
            std::snprintf(number, sizeof number, i + 1 < kByteListCapacity ? "%.2X\r\n" : "%.2X",
                          static_cast<unsigned>(kWords[i] & 0xFFu));
            text += number;
        }
        benchmark::DoNotOptimize(text);
    }
}

// PrintFigures pairs the results by these function names: a twin must be called as its rule is,
// plus an underscore and a suffix, or the rule drops out of the table unchecked.
BENCHMARK(BM_ParseWordList)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ParseWordList_sscanf)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ParseByteList)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ParseByteList_sscanf)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FormatWordList)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FormatWordList_snprintf)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FormatWordLines)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FormatWordLines_snprintf)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FormatByteList)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FormatByteList_snprintf)->Unit(benchmark::kNanosecond);

class FigureReporter : public FigureReporterBase {
public:
    // Prints one line per rule that ran with its twin; false when one misses.
    bool PrintFigures() const
    {
        constexpr double kMaxNanoseconds = 5000;
        constexpr double kMinSpeedUp = 5;
        bool allMet = true;
        std::printf("\n%-22s %12s %12s %9s  %s\n", "rule", "ours ns", "C library ns", "speed-up", "figure");
        for (const auto &[name, ours] : Times()) {
            // The added underscore keeps a rule from matching itself. The begin and end come from
            // separate calls, so Times() must hand out the same container each time.
            const auto twin = std::find_if(Times().begin(), Times().end(), [&](const auto &entry) {
                return entry.first.starts_with(name + "_");
            });
            // Passes over the twins themselves, which have no twin of their own, and rules whose
            // twin was filtered out. If nothing pairs up, the result stays true.
            if (twin == Times().end())
                continue;
            const double speedUp = twin->second / ours;
            // Both limits must hold: 4000 ns against 16000 ns is under 5 us but only 4 times
            // faster, so it misses; 1000 ns against 8000 ns meets both.
            const bool met = ours < kMaxNanoseconds && speedUp >= kMinSpeedUp;
            allMet = allMet && met;
            // substr(3) cuts the "BM_" from the printed name.
            std::printf("%-22s %12.0f %12.0f %8.1fx  %s\n", name.substr(3).c_str(), ours, twin->second, speedUp,
                        met ? "met (< 5 us, >= 5x)" : "MISSED (< 5 us, >= 5x)");
        }
        return allMet;
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The figures can be checked only now, once the run has filled the reporter.
    return reporter.PrintFigures() ? 0 : 1;
}
