// TraceLine.h: a device call as the trace writes it (docs/trace.md),
// read back into its parts, and what the call meant on the bus, by the
// frame decoder: the frame a FIFO write or a conversion holds, what a FIFO
// read brought back, the status flags. The console's Bus log shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TraceCall {
    std::string function;
    std::vector<std::string> args; // as written, brackets and braces kept
    std::string result;            // after " = "
};

// "FUNCTION(ARG, ARG) = RESULT", with or without the leading time. Nothing
// for a line of another form.
std::optional<TraceCall> ParseTraceLine(std::string_view line);

// The words of an array argument "[0000ABCD 00000012]"; nothing for an
// argument that is no word array ("null", "[not read]", a number).
std::optional<std::vector<std::uint32_t>> TraceWords(std::string_view arg);

// The decode of a call, one line each; empty for calls with nothing to
// decode (an open, an init, a control write).
std::vector<std::string> DecodeTraceCall(const TraceCall &call);
