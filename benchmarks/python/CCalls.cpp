// CCalls.cpp: the C side of the Python benchmark: ROUNDS rounds of CALLS
// status reads and CALLS FIFO writes of the 12-word start-up frame, made on
// master 1 of the simulated card through the operations core, as the
// package mastertest makes them; prints each round's time per call.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ops/Cards.h"
#include "ops/Frames.h"
#include "ops/MasterOperations.h"

namespace {

template <typename Call>
double NanosecondsPerCall(long calls, Call call)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i)
        call();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / double(calls);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: python_c_calls ROUNDS CALLS\n");
        return 2;
    }
    const long rounds = std::atol(argv[1]);
    const long calls = std::atol(argv[2]);
    if (rounds < 1 || calls < 1) {
        std::fprintf(stderr, "python_c_calls: ROUNDS and CALLS are counts from 1\n");
        return 2;
    }
    ops::CardSet cards;
    cards.Start();
    const std::optional<ops::MasterRef> master = cards.Master(0, 1);
    if (!master) {
        std::fprintf(stderr, "python_c_calls: no card at 00:0a.0\n");
        return 3;
    }
    std::array<std::uint32_t, DALVO_FRAME_WORDS> frame{};
    ByteList list{{0xA0, 0x00, 0x12, 0x34}, 4};
    const ops::FrameRef words{frame.data(), ops::BuildI2cFrame(frame, list).words.kept};

    for (long round = 0; round < rounds; ++round) {
        std::uint32_t status = 0;
        const double read = NanosecondsPerCall(calls, [&] { ops::ReadStatus(*master, status); });
        const double write = NanosecondsPerCall(calls, [&] { ops::WriteFrame(*master, words); });
        std::printf("%.1f %.1f\n", read, write);
    }
    return 0;
}
