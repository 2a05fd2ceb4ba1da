// Json.h: the little JSON mastertest-cli writes with --json: one object a
// command, built field by field, with texts escaped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

std::string JsonText(std::string_view text);
// ["a","b"] from texts.
std::string JsonTexts(const std::vector<std::string> &texts);
// [x,y] from values already written as JSON.
std::string JsonList(const std::vector<std::string> &values);
// [18,52] from numbers: bytes read, addresses.
std::string JsonNumbers(const std::vector<std::int64_t> &values);
std::string JsonBytes(const std::vector<std::uint8_t> &bytes);

class JsonObject {
public:
    JsonObject &Text(std::string_view key, std::string_view value);
    JsonObject &Number(std::string_view key, std::int64_t value);
    JsonObject &Bool(std::string_view key, bool value);
    // A value already written as JSON (an object, a list).
    JsonObject &Raw(std::string_view key, std::string_view json);
    std::string Str() const { return "{" + m_fields + "}"; }

private:
    void Key(std::string_view key);
    std::string m_fields;
};

} // namespace cli
