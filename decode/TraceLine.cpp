// TraceLine.cpp: trace lines read back, and decoded.
#include "decode/TraceLine.h"

#include "decode/FrameDecoder.h"
#include "rules/HexScan.h"

namespace {

// Where the argument of each call that carries bus words stands.
struct WordsArgument {
    const char *function;
    std::size_t index;
    enum class Meaning { Frame, ReadBack, Status } meaning;
};

constexpr WordsArgument kDecoded[] = {
    {"VizuvaduridEmitterFIFOWrite", 1, WordsArgument::Meaning::Frame},
    {"VizuvaduridReceiverFIFORead", 1, WordsArgument::Meaning::ReadBack},
    {"VizuvaduridStatusRead", 1, WordsArgument::Meaning::Status},
    {"I2ctoDalvo", 1, WordsArgument::Meaning::Frame},
    {"TditoDalvo", 1, WordsArgument::Meaning::Frame},
    {"TmstoDalvo", 1, WordsArgument::Meaning::Frame},
    {"I2cBufferRead", 2, WordsArgument::Meaning::Frame},
};

bool ReadHexToken(std::string_view token, std::uint32_t &value)
{
    hexscan::TextSource in{token.data(), token.data() + token.size()};
    return !token.empty() && hexscan::ScanValue(in, value) && in.pos == in.end;
}

} // namespace

std::optional<TraceCall> ParseTraceLine(std::string_view line)
{
    // A leading time is a decimal number and a blank.
    const std::size_t blank = line.find(' ');
    const std::size_t paren = line.find('(');
    if (paren == std::string_view::npos)
        return std::nullopt;
    if (blank != std::string_view::npos && blank < paren)
        line.remove_prefix(blank + 1);
    TraceCall call;
    call.function = std::string(line.substr(0, line.find('(')));
    if (call.function.empty())
        return std::nullopt;
    // Arguments end at the parenthesis that closes the first; commas inside
    // brackets, braces and quotes belong to their argument.
    std::size_t i = line.find('(') + 1;
    int depth = 0;
    bool quoted = false;
    std::string arg;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (depth == 0 && (c == ',' || c == ')')) {
            if (!(c == ')' && arg.empty() && call.args.empty()))
                call.args.push_back(arg);
            arg.clear();
            if (c == ')')
                break;
            if (i + 1 < line.size() && line[i + 1] == ' ')
                ++i;
            continue;
        }
        arg += c;
    }
    const std::string_view rest = i < line.size() ? line.substr(i + 1) : std::string_view{};
    if (i == line.size() || rest.substr(0, 3) != " = ")
        return std::nullopt;
    call.result = std::string(rest.substr(3));
    return call;
}

std::optional<std::vector<std::uint32_t>> TraceWords(std::string_view arg)
{
    if (arg.size() < 2 || arg.front() != '[' || arg.back() != ']')
        return std::nullopt;
    arg = arg.substr(1, arg.size() - 2);
    std::vector<std::uint32_t> words;
    while (!arg.empty()) {
        const std::size_t end = arg.find(' ');
        const std::string_view token = arg.substr(0, end);
        std::uint32_t value = 0;
        if (token.size() > 8 || !ReadHexToken(token, value))
            return std::nullopt;
        words.push_back(value);
        arg = end == std::string_view::npos ? std::string_view{} : arg.substr(end + 1);
    }
    return words;
}

std::vector<std::string> DecodeTraceCall(const TraceCall &call)
{
    for (const WordsArgument &decoded : kDecoded) {
        if (call.function != decoded.function || call.args.size() <= decoded.index)
            continue;
        const std::string &arg = call.args[decoded.index];
        if (decoded.meaning == WordsArgument::Meaning::Status) {
            std::uint32_t status = 0;
            if (arg.rfind("0x", 0) != 0 || !ReadHexToken(arg, status))
                return {};
            return {decode::DescribeStatus(status)};
        }
        const auto words = TraceWords(arg);
        if (!words || words->empty())
            return {};
        return decoded.meaning == WordsArgument::Meaning::Frame ? decode::DescribeFrameWords(*words)
                                                                : decode::DescribeReadBack(*words);
    }
    return {};
}
