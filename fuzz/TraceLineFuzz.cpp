// TraceLineFuzz.cpp: fuzz target for trace lines read back and decoded (the
// Bus log's view of each device call): any text, one line at a time, either
// parses into a call whose parts came from the line or is refused; the
// decode of a parsed call never fails.
#include <cstdint>
#include <string_view>

#include "decode/TraceLine.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto call = ParseTraceLine(text);
    if (call) {
        FUZZ_CHECK(!call->function.empty() && text.find(call->function) != std::string_view::npos,
                   "function \"%s\" is not in the line", call->function.c_str());
        FUZZ_CHECK(text.find(" = " + call->result) != std::string_view::npos, "result \"%s\" is not in the line",
                   call->result.c_str());
        for (const std::string &arg : call->args)
            if (const auto words = TraceWords(arg))
                FUZZ_CHECK(words->size() <= arg.size(), "%zu words from %zu characters", words->size(), arg.size());
        (void)DecodeTraceCall(*call);
    }
    return 0;
}
