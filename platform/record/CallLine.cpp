// CallLine.cpp: the text of recorded calls, appended in place: no
// temporary strings, and hexadecimal written by hand, which costs a small
// part of what snprintf does for each of a frame's words.
#include "platform/record/CallLine.h"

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

// "[0A 1B]" or "[0000000A 0000001B]": each value in exactly `width`
// digits, as "%02X" and "%08X" write a value that fits. The text grows once
// by the array's whole length, then the digits are written in place.
template <typename Value>
void AppendArray(std::string &text, const Value *values, std::int64_t count, int width)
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

} // namespace

// The line takes the recorder's spare text, with its capacity, and gives it
// back at the end. A line begun while another is being built (an observer
// that itself calls a device) starts from an empty text, and the larger of
// the two is kept.
CallLine::CallLine(Recorder &recorder, std::string_view function)
    : m_recorder(recorder), m_journal(recorder.Journaling())
{
    m_line.swap(m_recorder.SpareLine());
    m_line.clear();
    m_line += function;
    m_line += '(';
    if (m_journal)
        m_call.function = function;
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
    BeginArgument();
    AppendHex(m_line, value);
    EndArgument();
    return *this;
}

CallLine &CallLine::Signed(std::int64_t value)
{
    BeginArgument();
    if (value < 0) {
        m_line += '-';
        AppendHex(m_line, std::uint64_t(-(value + 1)) + 1);
    } else {
        AppendHex(m_line, std::uint64_t(value));
    }
    EndArgument();
    return *this;
}

CallLine &CallLine::Text(std::string_view text)
{
    BeginArgument();
    m_line += text;
    EndArgument();
    return *this;
}

CallLine &CallLine::Bytes(const std::uint8_t *bytes, std::int64_t count)
{
    if (bytes == nullptr && count > 0)
        return Text("null");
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
    BeginArgument();
    m_line += '{';
    for (const std::uint64_t field : {std::uint64_t(location->deviceId), std::uint64_t(location->vendorId),
                                      std::uint64_t(location->busNumber), std::uint64_t(location->slotNumber)}) {
        AppendHex(m_line, field);
        m_line += ", ";
    }
    m_line += '"';
    for (char c : location->serialNumber) {
        if (c == '\0')
            break;
        m_line += c >= ' ' && c <= '~' && c != '"' && c != '\\' ? c : '?';
    }
    m_line += "\"}";
    EndArgument();
    return *this;
}

CallLine &CallLine::Status(PlxStatus status)
{
    m_line += ") = ";
    AppendHex(m_line, status);
    m_line += ' ';
    m_line += StatusName(status);
    m_call.result = status;
    return *this;
}

CallLine &CallLine::Count(std::int64_t count)
{
    m_line += ") = ";
    AppendHex(m_line, std::uint64_t(count));
    m_call.result = count;
    return *this;
}

Call CallLine::TakeCall()
{
    m_call.line = m_line;
    return std::move(m_call);
}

} // namespace bench
