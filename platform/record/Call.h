// Call.h: one device call as the journal keeps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// One device call as the libraries saw it.
struct Call {
    std::string function;             // "VizuvaduridEmitterFIFOWrite"
    std::vector<std::string> args;    // each argument as the trace writes it, after the call
    std::vector<std::vector<std::uint32_t>> arrays; // each byte or word array argument, by value, after the call
    std::int64_t result = 0;          // status code or word count
    std::string line;                 // "FUNCTION(ARG, ...) = RESULT", the trace line without its time
};

// The journal keeps the last kJournalCapacity calls.
constexpr std::size_t kJournalCapacity = 65536;

} // namespace bench
