// RemoteBitbangFuzz.cpp: fuzz target for OpenOCD's remote_bitbang byte
// stream, through the real path: the input fed to the protocol in pieces
// (its first byte says where each piece ends, as a socket splits a
// stream) on a simulated chain of three TAPs. Every read taken before the
// stream stops is answered once, with '0' or '1', in order; nothing is
// answered that was not asked.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzBench.h"
#include "ops/RemoteBitbang.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0]) + 1;
    std::string_view stream(reinterpret_cast<const char *>(data + 1), size - 1);
    FuzzBench bench("sim:0/0a+m2:jtag=4BA00477/4+m2:jtag=-/5+m2:jtag=06413041/5");
    ops::RemoteBitbang bitbang(bench.Master(2));
    std::string replies;
    std::size_t asked = 0;
    bool stopped = false;
    while (!stream.empty() && !stopped) {
        const std::string_view part = stream.substr(0, std::min(piece, stream.size()));
        const ops::RemoteBitbang::Fed fed = bitbang.Feed(part, replies);
        FUZZ_CHECK(fed.used <= part.size(), "%zu of %zu bytes taken", fed.used, part.size());
        asked += std::size_t(std::count(part.begin(), part.begin() + std::ptrdiff_t(fed.used), 'R'));
        FUZZ_CHECK(fed.stop != ops::RemoteBitbang::Stop::Failed, "the bus failed: %s", bitbang.Error().text.c_str());
        stopped = fed.stop != ops::RemoteBitbang::Stop::None;
        FUZZ_CHECK(stopped || fed.used == part.size(), "a piece left half taken without a stop");
        stream.remove_prefix(fed.used);
    }
    if (!stopped || bitbang.Pending())
        FUZZ_CHECK(bitbang.Flush(replies), "the last batch failed: %s", bitbang.Error().text.c_str());
    FUZZ_CHECK(replies.size() == asked, "%zu reads answered %zu times", asked, replies.size());
    FUZZ_CHECK(replies.find_first_not_of("01") == std::string::npos, "a reply other than 0 or 1");
    FUZZ_CHECK(bitbang.Counts().reads == asked, "%llu reads counted of %zu",
               static_cast<unsigned long long>(bitbang.Counts().reads), asked);
    return 0;
}
