// JunitReport.cpp: the JUnit XML of a script run.
#include "cli/JunitReport.h"

#include <cstdint>
#include <cstdio>

namespace cli {

namespace {

// Turns the results of a script run into one XML string. JunitXml goes through the cases twice:
// first to add up outcomes and seconds, because the opening tags carry the totals, then to write
// one testcase for each. Names and messages pass through XmlEscaped, which copies the UTF-8
// sequences ValidSequence accepts and writes this replacement character for each byte that it
// refuses.
constexpr const char *kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The length of the UTF-8 sequence at text[i] that XML 1.0 may hold, or 0.
std::size_t ValidSequence(const std::string &text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // Indexed by length: the smallest code that needs that many bytes. C1 81 decodes to 0x41,
    // below the 0x80 for two bytes, so this overlong form is refused.
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return length;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

std::string Attribute(const char *name, const std::string &value)
{
    return std::string(" ") + name + "=\"" + XmlEscaped(value) + "\"";
}

} // namespace

std::string XmlEscaped(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // Written as references because an XML parser turns a bare tab or line break in an
        // attribute into a space.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += kReplacement;
            } else if (const std::size_t length = ValidSequence(text, i); length == 0) {
                out += kReplacement;
            } else {
                out.append(text, i, length);
                i += length;
                // Continues the for loop, since i is already past the sequence; the ++i below
                // serves the one-byte cases. C1 81 is refused byte by byte and gives two
                // replacement characters.
                continue;
            }
        }
        ++i;
    }
    return out;
}

std::string JunitXml(const std::string &suite, const std::vector<JunitCase> &cases)
{
    int missed = 0;
    int failed = 0;
    int skipped = 0;
    double seconds = 0;
    for (const JunitCase &c : cases) {
        missed += c.outcome == JunitCase::Outcome::Missed;
        failed += c.outcome == JunitCase::Outcome::Failed;
        skipped += c.outcome == JunitCase::Outcome::Skipped;
        seconds += c.seconds;
    }
    // One suite holds all cases, so both tags share these counts. A held case of 0.5 s and a
    // missed one of 0.25 s give tests 2, failures 1, errors 0, skipped 0 and time 0.750000.
    const std::string counts = Attribute("tests", std::to_string(cases.size())) +
                               Attribute("failures", std::to_string(missed)) +
                               Attribute("errors", std::to_string(failed)) +
                               Attribute("skipped", std::to_string(skipped)) + Attribute("time", Seconds(seconds));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites" + Attribute("name", "mastertest-cli run") + counts + ">\n";
    xml += "  <testsuite" + Attribute("name", suite) + counts + ">\n";
    for (const JunitCase &c : cases) {
        xml += "    <testcase" + Attribute("name", c.name) + Attribute("classname", suite) +
               Attribute("time", Seconds(c.seconds));
        switch (c.outcome) {
        // A held case closes its own tag, so it skips the closing tag the other outcomes need.
        case JunitCase::Outcome::Held: xml += "/>\n"; continue;
        case JunitCase::Outcome::Missed:
            xml += ">\n      <failure" + Attribute("message", c.message) + Attribute("type", "expectation missed") +
                   ">" + XmlEscaped("expected: " + c.expected + "\nactual: " + c.actual) + "</failure>\n";
            break;
        case JunitCase::Outcome::Failed:
            xml += ">\n      <error" + Attribute("message", c.message) + Attribute("type", "command failed") + ">" +
                   XmlEscaped(c.message) + "</error>\n";
            break;
        case JunitCase::Outcome::Skipped: xml += ">\n      <skipped" + Attribute("message", c.message) + "/>\n"; break;
        }
        xml += "    </testcase>\n";
    }
    xml += "  </testsuite>\n</testsuites>\n";
    return xml;
}

} // namespace cli
