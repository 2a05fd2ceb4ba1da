// Json.cpp: JSON texts and objects.
#include "cli/Json.h"

#include <cstdio>

namespace cli {

// Builds JSON by appending to strings, with no tree behind it. JsonText is the one place where
// text gets its quotes and escapes; keys and text values go through it, while JsonList and Raw
// take values already written as JSON. A JsonObject keeps its fields as one comma-separated
// string, which Str wraps in braces, and its field methods return the object so that calls can be
// chained.
std::string JsonText(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string JsonTexts(const std::vector<std::string> &texts)
{
    std::vector<std::string> values;
    values.reserve(texts.size());
    for (const std::string &text : texts)
        values.push_back(JsonText(text));
    return JsonList(values);
}

std::string JsonList(const std::vector<std::string> &values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i != 0 ? "," : "") + values[i];
    return out + "]";
}

void JsonObject::Key(std::string_view key)
{
    // A key given twice is written twice: nothing looks for an earlier one.
    if (!m_fields.empty())
        m_fields += ',';
    m_fields += JsonText(key) + ":";
}

JsonObject &JsonObject::Text(std::string_view key, std::string_view value)
{
    Key(key);
    m_fields += JsonText(value);
    return *this;
}

JsonObject &JsonObject::Number(std::string_view key, std::int64_t value)
{
    Key(key);
    m_fields += std::to_string(value);
    return *this;
}

JsonObject &JsonObject::Bool(std::string_view key, bool value)
{
    Key(key);
    m_fields += value ? "true" : "false";
    return *this;
}

JsonObject &JsonObject::Raw(std::string_view key, std::string_view json)
{
    Key(key);
    m_fields += json;
    return *this;
}

std::string JsonNumbers(const std::vector<std::int64_t> &values)
{
    std::vector<std::string> texts;
    for (const std::int64_t value : values)
        texts.push_back(std::to_string(value));
    return JsonList(texts);
}

std::string JsonBytes(const std::vector<std::uint8_t> &bytes)
{
    return JsonNumbers(std::vector<std::int64_t>(bytes.begin(), bytes.end()));
}

} // namespace cli
