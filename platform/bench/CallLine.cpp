// CallLine.cpp: the text of recorded calls.
#include "platform/bench/CallLine.h"

#include <cstdio>

#include "platform/bench/Status.h"

namespace bench {

namespace {

// Builds the trace text of one device call together with the journal's copy of its arrays, giving
// lines such as Name(0x1, [0A FF]) = 0x200 OK. Arguments appear in the order they are added, and
// each adding method returns the builder so that calls can be chained. Status or Count joins them
// and moves the call out, so a builder serves for one call only.
std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

CallLine::CallLine(std::string_view function) { m_call.function = function; }

void CallLine::Add(std::string text) { m_call.args.push_back(std::move(text)); }

CallLine &CallLine::Number(std::uint64_t value)
{
    Add(Hex(value));
    return *this;
}

CallLine &CallLine::Signed(std::int64_t value)
{
    // Adding 1 before negating avoids overflow at the lowest value: -1 becomes 0 and then 1,
    // written -0x1, and the minimum gives -0x8000000000000000.
    Add(value < 0 ? "-" + Hex(std::uint64_t(-(value + 1)) + 1) : Hex(std::uint64_t(value)));
    return *this;
}

CallLine &CallLine::Text(std::string_view text)
{
    Add(std::string(text));
    return *this;
}

CallLine &CallLine::Bytes(const std::uint8_t *bytes, std::int64_t count)
{
    // Null with a positive count adds no journal array. Null with a count of 0 is written as []
    // and adds an empty one.
    if (bytes == nullptr && count > 0) {
        Add("null");
        return *this;
    }
    std::string text = "[";
    auto &values = m_call.arrays.emplace_back();
    char digits[4];
    for (std::int64_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", unsigned(bytes[i]));
        if (i > 0)
            text += ' ';
        text += digits;
        values.push_back(bytes[i]);
    }
    Add(text + "]");
    return *this;
}

CallLine &CallLine::Words(const std::uint32_t *words, std::int64_t count)
{
    if (words == nullptr && count > 0) {
        Add("null");
        return *this;
    }
    std::string text = "[";
    auto &values = m_call.arrays.emplace_back();
    // Room for eight digits and the terminator; the word 1 is written 00000001.
    char digits[12];
    for (std::int64_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, "%08X", unsigned(words[i]));
        if (i > 0)
            text += ' ';
        text += digits;
        values.push_back(words[i]);
    }
    Add(text + "]");
    return *this;
}

CallLine &CallLine::Location(const DeviceLocation *location)
{
    if (location == nullptr) {
        Add("null");
        return *this;
    }
    std::string serial;
    for (char c : location->serialNumber) {
        if (c == '\0')
            break;
        // Quotes and backslashes also become '?', so the serial cannot end its quoted text early:
        // A"B is written A?B.
        serial += c >= ' ' && c <= '~' && c != '"' && c != '\\' ? c : '?';
    }
    // The device ID comes before the vendor ID, as in {0x9030, 0x10B5, 0x0, 0xA, ...} for slot 0a
    // on bus 0.
    Add("{" + Hex(location->deviceId) + ", " + Hex(location->vendorId) + ", " + Hex(location->busNumber) + ", " +
        Hex(location->slotNumber) + ", \"" + serial + "\"}");
    return *this;
}

Call CallLine::Finish(std::int64_t result, std::string text)
{
    m_call.result = result;
    std::string line = m_call.function + "(";
    for (std::size_t i = 0; i < m_call.args.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += m_call.args[i];
    }
    m_call.line = line + ") = " + text;
    // A member is not moved implicitly on return; without std::move the arrays would be copied.
    return std::move(m_call);
}

Call CallLine::Status(PlxStatus status)
{
    return Finish(status, Hex(status) + " " + std::string(StatusName(status)));
}

Call CallLine::Count(std::int64_t count)
{
    const std::string text = Hex(std::uint64_t(count));
    return Finish(count, text);
}

} // namespace bench
