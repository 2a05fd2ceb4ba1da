// CallLine.h: builds one recorded device call: the arguments as the trace
// writes them (numbers 0x and upper-case hex, arrays in full) and the
// journal's copy of the array argument.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devices/PlxApi.h"
#include "platform/bench/Bench.h"

namespace bench {

class CallLine {
public:
    explicit CallLine(std::string_view function);

    CallLine &Number(std::uint64_t value);
    CallLine &Signed(std::int64_t value); // counts that may be negative: -0x1
    CallLine &Text(std::string_view text);
    CallLine &Bytes(const std::uint8_t *bytes, std::int64_t count);
    CallLine &Words(const std::uint32_t *words, std::int64_t count);
    CallLine &Location(const DeviceLocation *location);

    // The finished call with a status result ("= 0x200 OK") or a count.
    Call Status(PlxStatus status);
    Call Count(std::int64_t count);

private:
    void Add(std::string text);
    Call Finish(std::int64_t result, std::string text);

    Call m_call;
};

} // namespace bench
