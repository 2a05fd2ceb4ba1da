// XvcPlay.cpp: the XVC client of the XVC benchmark: it plays an SVF-sized
// workload as an SVF player does through an XVC cable, one request at a
// time, each waited for: a reset, then SCANS scans alternating IR and DR,
// each of 32-1024 bits (a fixed seed), every scan one shift with its moves
// from Run-Test/Idle to Shift-IR or Shift-DR and back. With PERIOD_NS it
// first asks settck for that TCK period. Prints one line:
// "bits B shifts S seconds T tck_ns P".
//
//   xvc_play PORT SCANS [PERIOD_NS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

int g_fd = -1;

void Fail(const char *what)
{
    std::fprintf(stderr, "xvc_play: %s\n", what);
    std::exit(2);
}

void Send(const std::string &bytes)
{
    if (write(g_fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        Fail("the server stopped taking requests");
}

std::string Receive(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t at = 0; at < count;) {
        const ssize_t got = read(g_fd, bytes.data() + at, count - at);
        if (got <= 0)
            Fail("the server closed before answering");
        at += std::size_t(got);
    }
    return bytes;
}

void AppendLe32(std::string &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// One shift: TMS and TDI as bit vectors; waits for its TDO.
void Shift(const std::vector<bool> &tms, const std::vector<bool> &tdi)
{
    const std::size_t bytes = (tms.size() + 7) / 8;
    std::string request = "shift:";
    AppendLe32(request, std::uint32_t(tms.size()));
    std::string vectors(2 * bytes, '\0');
    for (std::size_t i = 0; i < tms.size(); ++i) {
        if (tms[i])
            vectors[i / 8] = char(vectors[i / 8] | 1 << (i % 8));
        if (tdi[i])
            vectors[bytes + i / 8] = char(vectors[bytes + i / 8] | 1 << (i % 8));
    }
    Send(request + vectors);
    Receive(bytes);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        Fail("usage: xvc_play PORT SCANS [PERIOD_NS]");
    const int port = std::atoi(argv[1]);
    const long scans = std::atol(argv[2]);
    g_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (g_fd < 0 || connect(g_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        Fail("cannot connect");
    const int one = 1;
    setsockopt(g_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    Send("getinfo:");
    std::string info;
    while (info.empty() || info.back() != '\n')
        info += Receive(1);
    std::uint32_t tckNs = 0;
    if (argc > 3) {
        std::string request = "settck:";
        AppendLe32(request, std::uint32_t(std::strtoul(argv[3], nullptr, 10)));
        Send(request);
        const std::string held = Receive(4);
        for (int i = 3; i >= 0; --i)
            tckNs = tckNs << 8 | std::uint8_t(held[std::size_t(i)]);
    }

    std::mt19937 random(2542);
    std::uniform_int_distribution<int> lengths(32, 1024);
    std::uint64_t bits = 0;
    const auto start = std::chrono::steady_clock::now();
    Shift({1, 1, 1, 1, 1, 0}, std::vector<bool>(6));
    bits += 6;
    for (long scan = 0; scan < scans; ++scan) {
        const bool ir = scan % 2 == 0;
        const int length = lengths(random);
        std::vector<bool> tms = ir ? std::vector<bool>{1, 1, 0, 0} : std::vector<bool>{1, 0, 0};
        const std::size_t head = tms.size();
        tms.resize(head + std::size_t(length) - 1, false);
        tms.insert(tms.end(), {1, 1, 0}); // Exit1, Update, Run-Test/Idle
        std::vector<bool> tdi(tms.size());
        for (std::size_t i = head; i < head + std::size_t(length); ++i)
            tdi[i] = (random() & 1) != 0;
        Shift(tms, tdi);
        bits += tms.size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("bits %llu shifts %ld seconds %.6f tck_ns %u\n", static_cast<unsigned long long>(bits), scans + 1,
                seconds, tckNs);
    close(g_fd);
    return 0;
}
