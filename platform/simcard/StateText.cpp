// StateText.cpp: lines of names and numbers, read back with their checks.
#include "platform/simcard/StateText.h"

#include <charconv>

namespace bench {

namespace {

// Writes named lines of space-separated values into one string and walks such a string back token
// by token. The writer puts a space before each value and a newline before a line that follows
// other text, and the reader relies on that layout: Line steps over the newline, while the value
// methods stop at it. The reader's calls share a position, a line count and the first error, so
// they must come in the order the text was written.
constexpr char kDigits[] = "0123456789abcdef";

} // namespace

StateWriter &StateWriter::Line(std::string_view name)
{
    if (!m_text.empty())
        m_text += '\n';
    m_text += name;
    return *this;
}

StateWriter &StateWriter::Number(std::int64_t value)
{
    m_text += ' ';
    m_text += std::to_string(value);
    return *this;
}

StateWriter &StateWriter::Hex(std::uint32_t value)
{
    char text[16];
    // to_chars writes no terminating null, hence the append up to `end`; 32 bits need at most 8
    // digits, so the buffer suffices.
    const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    m_text += ' ';
    m_text.append(text, end);
    return *this;
}

StateWriter &StateWriter::Bytes(std::span<const std::uint8_t> bytes)
{
    m_text += ' ';
    // Without the dash an empty run would leave no token, and the reader would report missing
    // bytes.
    if (bytes.empty())
        m_text += '-';
    for (std::uint8_t byte : bytes) {
        m_text += kDigits[byte >> 4];
        m_text += kDigits[byte & 0xF];
    }
    return *this;
}

bool StateReader::NextToken(std::string_view &token)
{
    while (m_at < m_text.size() && m_text[m_at] == ' ')
        ++m_at;
    // The newline ends a token but stays unread, so a value missing from this line is never taken
    // from the next.
    const std::size_t end = m_text.find_first_of(" \n", m_at);
    token = m_text.substr(m_at, end == std::string_view::npos ? std::string_view::npos : end - m_at);
    m_at += token.size();
    return !token.empty();
}

bool StateReader::Fail(std::string_view why)
{
    // The first failure is kept; later calls pass through here without replacing its line number
    // or text.
    if (m_error.empty())
        m_error = "line " + std::to_string(m_line) + ": " + std::string(why);
    return false;
}

bool StateReader::Line(std::string_view name)
{
    if (!m_error.empty())
        return false;
    while (m_at < m_text.size() && m_text[m_at] == ' ')
        ++m_at;
    // The first line has no newline before it. Later, anything but a newline here is a value left
    // unread, reported under the previous line's number because m_line has not moved yet.
    if (m_line > 0) {
        if (m_at >= m_text.size() || m_text[m_at] != '\n')
            return Fail("more values than expected");
        ++m_at;
    }
    ++m_line;
    std::string_view token;
    if (!NextToken(token) || token != name)
        return Fail("expected \"" + std::string(name) + "\"");
    return true;
}

bool StateReader::Number(std::int64_t &value, std::int64_t min, std::int64_t max)
{
    std::string_view token;
    if (!m_error.empty() || !NextToken(token))
        return Fail("a number is missing");
    const auto [end, failure] = std::from_chars(token.data(), token.data() + token.size(), value);
    // Digits must fill the token: "12x" parses as 12 but stops early and is refused.
    if (failure != std::errc() || end != token.data() + token.size())
        return Fail("\"" + std::string(token) + "\" is no number");
    if (value < min || value > max)
        return Fail(std::to_string(value) + " is out of its range " + std::to_string(min) + "-" + std::to_string(max));
    return true;
}

bool StateReader::Hex(std::uint32_t &value)
{
    std::string_view token;
    if (!m_error.empty() || !NextToken(token))
        return Fail("a word is missing");
    const auto [end, failure] = std::from_chars(token.data(), token.data() + token.size(), value, 16);
    if (failure != std::errc() || end != token.data() + token.size())
        return Fail("\"" + std::string(token) + "\" is no hexadecimal word");
    return true;
}

bool StateReader::Bool(bool &value)
{
    int number = 0;
    if (!Number(number, 0, 1))
        return false;
    value = number != 0;
    return true;
}

bool StateReader::Bytes(std::vector<std::uint8_t> &bytes, std::size_t size, bool exact)
{
    std::string_view token;
    if (!m_error.empty() || !NextToken(token))
        return Fail("bytes are missing");
    if (token == "-")
        token = {};
    // With size 4 and exact, "0a0b0c0d" passes and "0a0b" is refused; without exact both pass.
    if (token.size() % 2 != 0 || token.size() / 2 > size || (exact && token.size() / 2 != size))
        return Fail("a run of " + std::to_string(token.size()) + " digits where " +
                    (exact ? "" : "at most ") + std::to_string(size) + " bytes belong");
    bytes.clear();
    for (std::size_t i = 0; i < token.size(); i += 2) {
        std::uint8_t byte = 0;
        const auto [end, failure] = std::from_chars(token.data() + i, token.data() + i + 2, byte, 16);
        if (failure != std::errc() || end != token.data() + i + 2)
            return Fail("bytes that are not hexadecimal");
        bytes.push_back(byte);
    }
    return true;
}

bool StateReader::Word(std::string &word)
{
    std::string_view token;
    if (!m_error.empty() || !NextToken(token))
        return Fail("a word is missing");
    word = std::string(token);
    return true;
}

bool StateReader::AtEnd()
{
    if (!m_error.empty())
        return false;
    // Trailing blanks and newlines are accepted, so a final newline does no harm.
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n'))
        ++m_at;
    return m_at == m_text.size() || Fail("more lines than expected");
}

} // namespace bench
