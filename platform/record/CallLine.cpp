// CallLine.cpp: the text of recorded calls, appended in place: no
// temporary strings, and hexadecimal written by hand, which costs a small
// part of what snprintf does for each of a frame's words.
#include "platform/record/CallLine.h"

#include <algorithm>
#include <cstring>

#include "platform/card/Status.h"
#include "platform/record/Recorder.h"

namespace bench {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "0x1C0", as "0x%llX".
void AppendHex(std::string &text, std::uint64_t value)
{
    char digits[16];
    int count = 0;
    do {
        digits[count++] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    text += "0x";
    while (count > 0)
        text += digits[--count];
}

// The words of a raw record, which keeps no alignment, read one by one.
struct UnalignedWords {
    const char *bytes;
    std::uint32_t operator[](std::size_t i) const
    {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes + 4 * i, sizeof word);
        return word;
    }
};

// "[0A 1B]" or "[0000000A 0000001B]": each value in exactly `width`
// digits, as "%02X" and "%08X" write a value that fits. The text grows once
// by the array's whole length, then the digits are written in place.
template <typename Values>
void AppendArray(std::string &text, const Values &values, std::int64_t count, int width)
{
    const std::size_t n = count > 0 ? std::size_t(count) : 0;
    const std::size_t start = text.size();
    text.resize(start + 2 + n * std::size_t(width + 1) - (n > 0 ? 1 : 0));
    char *out = text.data() + start;
    *out++ = '[';
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            *out++ = ' ';
        std::uint32_t value = values[i];
        for (int digit = width - 1; digit >= 0; --digit, value >>= 4)
            out[digit] = kHexDigits[value & 0xF];
        out += width;
    }
    *out = ']';
}

// A DeviceLocation as "{DEVICE, VENDOR, BUS, SLOT, "SERIAL"}".
void AppendLocation(std::string &text, const DeviceLocation &location)
{
    text += '{';
    for (const std::uint64_t field : {std::uint64_t(location.deviceId), std::uint64_t(location.vendorId),
                                      std::uint64_t(location.busNumber), std::uint64_t(location.slotNumber)}) {
        AppendHex(text, field);
        text += ", ";
    }
    text += '"';
    for (char c : location.serialNumber) {
        if (c == '\0')
            break;
        text += c >= ' ' && c <= '~' && c != '"' && c != '\\' ? c : '?';
    }
    text += "\"}";
}

void AppendSigned(std::string &text, std::int64_t value)
{
    if (value < 0) {
        text += '-';
        AppendHex(text, std::uint64_t(-(value + 1)) + 1);
    } else {
        AppendHex(text, std::uint64_t(value));
    }
}

void AppendStatus(std::string &text, PlxStatus status)
{
    text += ") = ";
    AppendHex(text, status);
    text += ' ';
    text += StatusName(status);
}

void AppendCount(std::string &text, std::int64_t count)
{
    text += ") = ";
    AppendHex(text, std::uint64_t(count));
}

// The raw record: a tag, then its value. F the function's name and T a
// text (a 32-bit length, the characters); N a number, S a signed count,
// C a count result (64 bits); R a status result (32 bits); B bytes and W
// words (a 64-bit count, then the max(count, 0) values).
constexpr char kFunctionTag = 'F';
constexpr char kTextTag = 'T';
constexpr char kNumberTag = 'N';
constexpr char kSignedTag = 'S';
constexpr char kBytesTag = 'B';
constexpr char kWordsTag = 'W';
constexpr char kStatusTag = 'R';
constexpr char kCountTag = 'C';

void AppendRawText(std::string &record, char tag, std::string_view text)
{
    const std::uint32_t size = std::uint32_t(text.size());
    record += tag;
    record.append(reinterpret_cast<const char *>(&size), sizeof size);
    record += text;
}

// Reads the raw record back, value by value.
class RawReader {
public:
    explicit RawReader(std::string_view record) : m_record(record) {}
    bool AtEnd() const { return m_at >= m_record.size(); }
    char Tag() { return m_record[m_at++]; }
    template <typename Value>
    Value Read()
    {
        Value value{};
        if (m_at + sizeof value <= m_record.size())
            std::memcpy(&value, m_record.data() + m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    std::string_view Bytes(std::size_t size)
    {
        const std::size_t at = std::min(m_at, m_record.size());
        m_at += size;
        return m_record.substr(at, size);
    }

private:
    std::string_view m_record;
    std::size_t m_at = 0;
};

} // namespace

void FormatRawCall(std::string_view record, std::string &line)
{
    RawReader reader(record);
    std::size_t arguments = 0;
    const auto argument = [&] {
        if (arguments++ > 0)
            line += ", ";
    };
    while (!reader.AtEnd()) {
        switch (reader.Tag()) {
        case kFunctionTag:
            line += reader.Bytes(reader.Read<std::uint32_t>());
            line += '(';
            break;
        case kTextTag:
            argument();
            line += reader.Bytes(reader.Read<std::uint32_t>());
            break;
        case kNumberTag:
            argument();
            AppendHex(line, reader.Read<std::uint64_t>());
            break;
        case kSignedTag:
            argument();
            AppendSigned(line, reader.Read<std::int64_t>());
            break;
        case kBytesTag: {
            argument();
            const std::int64_t count = reader.Read<std::int64_t>();
            const std::string_view bytes = reader.Bytes(count > 0 ? std::size_t(count) : 0);
            AppendArray(line, reinterpret_cast<const std::uint8_t *>(bytes.data()), std::int64_t(bytes.size()), 2);
            break;
        }
        case kWordsTag: {
            argument();
            const std::int64_t count = reader.Read<std::int64_t>();
            const std::string_view bytes = reader.Bytes(count > 0 ? std::size_t(count) * 4 : 0);
            AppendArray(line, UnalignedWords{bytes.data()}, std::int64_t(bytes.size() / 4), 8);
            break;
        }
        case kStatusTag: AppendStatus(line, reader.Read<PlxStatus>()); break;
        case kCountTag: AppendCount(line, reader.Read<std::int64_t>()); break;
        default: return;
        }
    }
}

// The line takes the recorder's spare text, with its capacity, and gives it
// back at the end. A line begun while another is being built (an observer
// that itself calls a device) starts from an empty text, and the larger of
// the two is kept.
CallLine::CallLine(Recorder &recorder, std::string_view function)
    : m_recorder(recorder), m_journal(recorder.Journaling()), m_raw(recorder.TracingAlone())
{
    m_line.swap(m_recorder.SpareLine());
    m_line.clear();
    if (m_raw) {
        AppendRawText(m_line, kFunctionTag, function);
        return;
    }
    m_line += function;
    m_line += '(';
    if (m_journal)
        m_call.function = function;
}

const std::string &CallLine::Line()
{
    if (!m_raw)
        return m_line;
    m_formatted.clear();
    FormatRawCall(m_line, m_formatted);
    return m_formatted;
}

void CallLine::RawTag(char tag)
{
    m_line += tag;
}

void CallLine::RawValue(const void *value, std::size_t size)
{
    m_line.append(static_cast<const char *>(value), size);
}

CallLine::~CallLine()
{
    if (m_line.capacity() > m_recorder.SpareLine().capacity())
        m_line.swap(m_recorder.SpareLine());
}

void CallLine::BeginArgument()
{
    if (m_arguments++ > 0)
        m_line += ", ";
    m_argumentStart = m_line.size();
}

void CallLine::EndArgument()
{
    if (m_journal)
        m_call.args.emplace_back(m_line, m_argumentStart);
}

CallLine &CallLine::Number(std::uint64_t value)
{
    if (m_raw) {
        RawTag(kNumberTag);
        RawValue(&value, sizeof value);
        return *this;
    }
    BeginArgument();
    AppendHex(m_line, value);
    EndArgument();
    return *this;
}

CallLine &CallLine::Signed(std::int64_t value)
{
    if (m_raw) {
        RawTag(kSignedTag);
        RawValue(&value, sizeof value);
        return *this;
    }
    BeginArgument();
    AppendSigned(m_line, value);
    EndArgument();
    return *this;
}

CallLine &CallLine::Text(std::string_view text)
{
    if (m_raw) {
        AppendRawText(m_line, kTextTag, text);
        return *this;
    }
    BeginArgument();
    m_line += text;
    EndArgument();
    return *this;
}

CallLine &CallLine::Bytes(const std::uint8_t *bytes, std::int64_t count)
{
    if (bytes == nullptr && count > 0)
        return Text("null");
    if (m_raw) {
        RawTag(kBytesTag);
        RawValue(&count, sizeof count);
        RawValue(bytes, count > 0 ? std::size_t(count) : 0);
        return *this;
    }
    BeginArgument();
    AppendArray(m_line, bytes, count, 2);
    EndArgument();
    if (m_journal)
        m_call.arrays.emplace_back(bytes, bytes + (count > 0 ? count : 0));
    return *this;
}

CallLine &CallLine::Words(const std::uint32_t *words, std::int64_t count)
{
    if (words == nullptr && count > 0)
        return Text("null");
    if (m_raw) {
        RawTag(kWordsTag);
        RawValue(&count, sizeof count);
        RawValue(words, count > 0 ? std::size_t(count) * sizeof *words : 0);
        return *this;
    }
    BeginArgument();
    AppendArray(m_line, words, count, 8);
    EndArgument();
    if (m_journal)
        m_call.arrays.emplace_back(words, words + (count > 0 ? count : 0));
    return *this;
}

CallLine &CallLine::Location(const DeviceLocation *location)
{
    if (location == nullptr)
        return Text("null");
    if (m_raw) {
        // Rare (a card's opening): made here, kept as a text.
        std::string text;
        AppendLocation(text, *location);
        return Text(text);
    }
    BeginArgument();
    AppendLocation(m_line, *location);
    EndArgument();
    return *this;
}

CallLine &CallLine::Status(PlxStatus status)
{
    m_call.result = status;
    if (m_raw) {
        RawTag(kStatusTag);
        RawValue(&status, sizeof status);
        return *this;
    }
    AppendStatus(m_line, status);
    return *this;
}

CallLine &CallLine::Count(std::int64_t count)
{
    m_call.result = count;
    if (m_raw) {
        RawTag(kCountTag);
        RawValue(&count, sizeof count);
        return *this;
    }
    AppendCount(m_line, count);
    return *this;
}

Call CallLine::TakeCall()
{
    m_call.line = Line();
    return std::move(m_call);
}

} // namespace bench
