// XvcStreamFuzz.cpp: fuzz target for jtag-server's XVC engine on the
// simulated card, bus and TAPs included. The input's first byte sets a
// piece size, the rest is a client's byte stream: fed whole to master 1
// and in pieces to master 2, which hold the same chain, the two must give
// the same answers and stop at the same byte; nothing is taken past a stop
// and a stream taken whole leaves no request begun only if it ends one.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "ops/Cards.h"
#include "ops/Xvc.h"
#include "platform/bench/Bench.h"

namespace {

constexpr const char *kBench = "sim:0/0a+m1:jtag=0362D093/6+m1:jtag=4BA00477/4+m2:jtag=0362D093/6+m2:jtag=4BA00477/4";

struct Outcome {
    std::string replies;
    std::size_t used = 0;
    ops::Xvc::Stop stop = ops::Xvc::Stop::None;
};

Outcome Play(const ops::MasterRef &master, std::string_view stream, std::size_t piece)
{
    ops::Xvc xvc{ops::BusMaster{master}};
    xvc.Restart();
    Outcome outcome;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const std::string_view bytes = stream.substr(at, piece);
        const ops::Xvc::Fed fed = xvc.Feed(bytes, outcome.replies);
        FUZZ_CHECK(fed.used <= bytes.size(), "took %zu of %zu bytes", fed.used, bytes.size());
        outcome.used += fed.used;
        if (fed.stop != ops::Xvc::Stop::None) {
            outcome.stop = fed.stop;
            FUZZ_CHECK(bool(xvc.Error()), "stopped without a reason");
            return outcome;
        }
        FUZZ_CHECK(fed.used == bytes.size(), "took %zu of %zu bytes without a stop", fed.used, bytes.size());
    }
    if (xvc.MidRequest())
        FUZZ_CHECK(!xvc.MidRequestText().empty(), "a request begun, not said");
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t piece = 1 + data[0] % 13;
    const std::string_view stream(reinterpret_cast<const char *>(data + 1), size - 1);

    bench::ResetForTests();
    FUZZ_CHECK(bench::Configure(kBench).empty(), "the bench did not configure");
    ops::CardSet cards;
    cards.Start();
    const auto whole = cards.Master(0, 1);
    const auto pieces = cards.Master(0, 2);
    FUZZ_CHECK(whole && pieces, "no masters");

    const Outcome a = Play(*whole, stream, std::max<std::size_t>(stream.size(), 1));
    const Outcome b = Play(*pieces, stream, piece);
    FUZZ_CHECK(a.stop == b.stop, "stops %d and %d", int(a.stop), int(b.stop));
    FUZZ_CHECK(a.used == b.used, "took %zu and %zu bytes", a.used, b.used);
    FUZZ_CHECK(a.replies == b.replies, "answers of %zu and %zu bytes differ", a.replies.size(), b.replies.size());
    FUZZ_CHECK(a.stop == ops::Xvc::Stop::Refused || a.stop == ops::Xvc::Stop::None, "the simulated bus failed");
    return 0;
}
