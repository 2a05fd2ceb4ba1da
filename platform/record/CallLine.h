// CallLine.h: builds one recorded device call: the arguments as the trace
// writes them (numbers 0x and upper-case hex, arrays in full), the line,
// and, while the journal is on, the journal's copy of each argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/PlxApi.h"
#include "platform/record/Call.h"

namespace bench {

class Recorder;

// The line is written into a text the recorder keeps from one call to the
// next, so that with only the trace and the observer on a call allocates
// nothing once the text has grown to its longest line. The journal (tests
// only) still keeps a Call of its own for each call.
class CallLine {
public:
    CallLine(Recorder &recorder, std::string_view function);
    ~CallLine();
    CallLine(const CallLine &) = delete;
    CallLine &operator=(const CallLine &) = delete;

    CallLine &Number(std::uint64_t value);
    CallLine &Signed(std::int64_t value); // counts that may be negative: -0x1
    CallLine &Text(std::string_view text);
    CallLine &Bytes(const std::uint8_t *bytes, std::int64_t count);
    CallLine &Words(const std::uint32_t *words, std::int64_t count);
    CallLine &Location(const DeviceLocation *location);

    // Ends the line with a status result ("= 0x200 OK") or a count.
    CallLine &Status(PlxStatus status);
    CallLine &Count(std::int64_t count);

    // "FUNCTION(ARG, ...) = RESULT", once ended.
    const std::string &Line() const { return m_line; }
    // The whole call for the journal; its arguments are kept only when the
    // journal was on as the line began.
    Call TakeCall();

private:
    void BeginArgument();
    void EndArgument();

    Recorder &m_recorder;
    const bool m_journal;
    std::string m_line;
    std::size_t m_arguments = 0;
    std::size_t m_argumentStart = 0; // where the current argument's text begins
    Call m_call;                     // the journal's copy
};

} // namespace bench
