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
//
// With the trace alone on, the call keeps only its raw arguments (numbers,
// texts and arrays by value, in the same buffer) and the trace's writer
// makes the line from them later, off the call (FormatRawCall): the same
// text, none of its cost in the call.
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
    const std::string &Line();
    // Whether only the raw arguments are kept, and they.
    bool Raw() const { return m_raw; }
    std::string_view RawRecord() const { return m_line; }
    // The whole call for the journal; its arguments are kept only when the
    // journal was on as the line began.
    Call TakeCall();

private:
    void BeginArgument();
    void EndArgument();

    void RawTag(char tag);
    void RawValue(const void *value, std::size_t size);

    Recorder &m_recorder;
    const bool m_journal;
    const bool m_raw;
    std::string m_line; // the line, or the raw record
    std::string m_formatted; // the line made from the raw record, when asked
    std::size_t m_arguments = 0;
    std::size_t m_argumentStart = 0; // where the current argument's text begins
    Call m_call;                     // the journal's copy
};

// Appends the line a raw record (CallLine::RawRecord) stands for to `line`:
// exactly the text CallLine would have built.
void FormatRawCall(std::string_view record, std::string &line);

} // namespace bench
