// DialogNumbersFuzz.cpp: fuzz target for the number fields of the data
// exchange (signed, unsigned, floating point). Each parse is checked against
// a plain reading of the field rules, and formatted values must read back.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/dialogs/DataExchange.h"

namespace {

// A field reads at most the first 31 characters of its control's text; a
// character is one UTF-8 sequence (a lead byte and its continuation bytes).
constexpr std::size_t kFieldChars = 31;

std::string_view FieldChars(std::string_view text)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > kFieldChars)
            return text.substr(0, i);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct Token {
    std::string_view number; // sign included
    char first;              // first character after the blanks, '\0' at the end
    bool trailingOnlyBlanks;
};

// Skips blanks and tabs, takes `scan` characters as the number, and notes what follows.
template <typename Scan>
Token Split(std::string_view text, Scan scan)
{
    text = FieldChars(text);
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const std::size_t start = i;
    i = scan(text, i);
    Token token{text.substr(start, i - start), start < text.size() ? text[start] : '\0', true};
    for (; i < text.size(); ++i)
        token.trailingOnlyBlanks &= IsBlank(text[i]);
    return token;
}

std::size_t ScanInteger(std::string_view t, std::size_t i)
{
    const std::size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    const std::size_t digits = i;
    while (i < t.size() && IsDigit(t[i]))
        ++i;
    return i == digits ? start : i; // a sign without digits reads nothing
}

std::size_t ScanDecimal(std::string_view t, std::size_t i)
{
    const std::size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t mantissaDigits = 0;
    while (i < t.size() && IsDigit(t[i]))
        ++i, ++mantissaDigits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i]))
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return start;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            ++j;
        if (j < t.size() && IsDigit(t[j])) {
            while (j < t.size() && IsDigit(t[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// What the rule says of a text: the value the field takes, nothing where it
// shows its prompt, or `open` where the rule leaves the outcome to us.
template <typename T>
struct Verdict {
    std::optional<T> value;
    bool open = false;
};

// The value a field accepts, or nothing where it shows its prompt. `maxValue`
// bounds the magnitude (an overflow is not an integer); unsigned fields
// refuse any minus sign, even after blanks: a negative is never positive.
Verdict<long long> ReferenceInteger(std::string_view text, long long minValue, long long maxValue)
{
    const Token token = Split(text, ScanInteger);
    if (!token.trailingOnlyBlanks)
        return {};
    if (minValue == 0 && !token.number.empty() && token.number[0] == '-')
        return {};
    if (token.number.empty())
        return {}; // reads 0 where no 0 digit stands
    errno = 0;
    const std::string number(token.number);
    const long long value = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE || value < minValue || value > maxValue)
        return {};
    if (value == 0 && token.first != '0')
        return {};
    return {value};
}

Verdict<double> ReferenceDouble(std::string_view text)
{
    const Token token = Split(text, ScanDecimal);
    if (!token.trailingOnlyBlanks || token.number.empty())
        return {};
    const std::string number(token.number);
    errno = 0;
    const double value = std::strtod(number.c_str(), nullptr);
    if (!std::isfinite(value))
        return {}; // an overflow is not a number either
    if (errno == ERANGE)
        return {{}, true}; // too small for a double: read as 0 or refused
    if (value == 0 && token.first != '0')
        return {};
    return {value};
}

// The field's text as a C string would end it: at the first NUL.
std::string_view UpToNul(std::string_view text)
{
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

// A field may read the text as a whole or up to its first NUL; either way
// its answer must be the rule's answer for that reading.
template <typename T, typename Reference>
void CheckAgainstReference(std::string_view text, bool ok, T value, Reference reference, const char *what)
{
    const auto whole = reference(text);
    const auto prefix = reference(UpToNul(text));
    const auto matches = [&](const Verdict<T> &expected) {
        return expected.open || (expected.value ? ok && value == *expected.value : !ok);
    };
    FUZZ_CHECK(matches(whole) || matches(prefix), "%s of \"%.*s\": %s", what, static_cast<int>(text.size()),
               text.data(), ok ? "accepted a value the rule refuses or reads differently" : "refused a valid value");
}

void CheckRoundTrips(const std::uint8_t *data, std::size_t size)
{
    if (size < sizeof(std::uint64_t))
        return;
    std::uint64_t bits;
    std::memcpy(&bits, data, sizeof bits);

    int i = 0;
    const int signedValue = static_cast<int>(static_cast<std::uint32_t>(bits));
    FUZZ_CHECK(dlg::ParseDialogInt(std::to_string(signedValue), i) && i == signedValue, "int %d", signedValue);

    dlg::UINT u = 0;
    const dlg::UINT unsignedValue = static_cast<dlg::UINT>(bits >> 32);
    FUZZ_CHECK(dlg::ParseDialogUInt(std::to_string(unsignedValue), u) && u == unsignedValue, "uint %u",
               unsignedValue);

    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d) || (d == 0 && std::signbit(d)))
        return; // "-0" reads as 0 typed without its 0 digit first: refused
    const dlg::CString shown = dlg::FormatDialogDouble(d);
    if (std::isinf(std::strtod(shown.c_str(), nullptr)))
        return; // the largest doubles round past the largest double at 15 digits
    double back = 0;
    FUZZ_CHECK(dlg::ParseDialogDouble(shown, back), "shown double \"%s\" does not read back", shown.c_str());
    FUZZ_CHECK(dlg::FormatDialogDouble(back) == shown, "\"%s\" reads back as %.17g", shown.c_str(), back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    int i = 0x5a5a5a5a;
    const bool intOk = dlg::ParseDialogInt(text, i);
    CheckAgainstReference(text, intOk, static_cast<long long>(i),
                          [](std::string_view t) { return ReferenceInteger(t, INT_MIN, INT_MAX); }, "int");

    dlg::UINT u = 0x5a5a5a5a;
    const bool uintOk = dlg::ParseDialogUInt(text, u);
    CheckAgainstReference(text, uintOk, static_cast<long long>(u),
                          [](std::string_view t) { return ReferenceInteger(t, 0, UINT_MAX); }, "uint");

    double d = 0.5;
    const bool doubleOk = dlg::ParseDialogDouble(text, d);
    FUZZ_CHECK(!doubleOk || std::isfinite(d), "double of \"%.*s\" gave %g", static_cast<int>(size), text.data(), d);
    CheckAgainstReference(text, doubleOk, d, ReferenceDouble, "double");

    CheckRoundTrips(data, size);
    return 0;
}
