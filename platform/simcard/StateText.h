// StateText.h: the words of a simulated card's state file: a writer that
// puts named lines of numbers, and a reader that takes them back checking
// every name and range, so a damaged or foreign file is refused, never
// trusted.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class StateWriter {
public:
    // Starts a line with its name.
    StateWriter &Line(std::string_view name);
    StateWriter &Number(std::int64_t value);
    StateWriter &Hex(std::uint32_t value);
    // Bytes as one run of hexadecimal digits ("-" for none).
    StateWriter &Bytes(std::span<const std::uint8_t> bytes);
    const std::string &Text() const { return m_text; }

private:
    std::string m_text;
};

// Each Take fails (false, and Error() says why) once anything did not read
// as asked; later calls then fail too.
class StateReader {
public:
    explicit StateReader(std::string_view text) : m_text(text) {}

    bool Line(std::string_view name);
    bool Number(std::int64_t &value, std::int64_t min, std::int64_t max);
    template <typename T>
    bool Number(T &value, std::int64_t min, std::int64_t max)
    {
        std::int64_t wide = 0;
        if (!Number(wide, min, max))
            return false;
        value = T(wide);
        return true;
    }
    bool Hex(std::uint32_t &value);
    bool Bool(bool &value);
    // Exactly `size` bytes, or up to `maxSize` when `exact` is false.
    bool Bytes(std::vector<std::uint8_t> &bytes, std::size_t size, bool exact);
    // The rest of the current line as one word (a card's description).
    bool Word(std::string &word);
    bool AtEnd();
    // Refuses the file with `why` (a check of the caller's).
    bool Fail(std::string_view why);
    const std::string &Error() const { return m_error; }

private:
    bool NextToken(std::string_view &token);

    std::string_view m_text;
    std::size_t m_at = 0;
    int m_line = 0;
    std::string m_error;
};

} // namespace bench
