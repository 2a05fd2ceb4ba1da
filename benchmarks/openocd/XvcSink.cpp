// XvcSink.cpp: the bare XVC 1.0 sink the XVC benchmark runs beside
// jtag-server --xvc: it parses the requests and answers every shift with
// zeros, getinfo with the same largest vector as the server, settck with the
// period asked, and drives nothing, so a client through it runs at the
// protocol's own limit. Listens on 127.0.0.1 at a free port (printed:
// "listening on 127.0.0.1:PORT"), serves one client to the end of its
// stream, then prints on stderr how many shifts and bits it answered.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "benchmarks/support/LoopbackListener.h"

namespace {

constexpr std::uint32_t kMaxVectorBytes = 2048; // as jtag-server --xvc says

bool ReadExactly(int fd, void *to, std::size_t count)
{
    auto *at = static_cast<char *>(to);
    while (count > 0) {
        const ssize_t got = read(fd, at, count);
        if (got <= 0)
            return false;
        at += got;
        count -= std::size_t(got);
    }
    return true;
}

bool WriteAll(int fd, const void *from, std::size_t count)
{
    return write(fd, from, count) == ssize_t(count);
}

std::uint32_t Le32(const unsigned char *bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

} // namespace

int main()
{
    const LoopbackListener listener("xvc_sink");
    const int client = listener.Client();
    if (client < 0)
        return 2;
    static unsigned char vectors[2 * kMaxVectorBytes];
    static const unsigned char zeros[kMaxVectorBytes] = {};
    unsigned long long shifts = 0, bits = 0;
    int status = 0;
    for (;;) {
        char word[8];
        if (!ReadExactly(client, word, 2))
            break;
        if (std::memcmp(word, "ge", 2) == 0) {
            const std::string info = "xvcServer_v1.0:" + std::to_string(kMaxVectorBytes) + "\n";
            if (!ReadExactly(client, word, 6) || !WriteAll(client, info.data(), info.size()))
                break;
        } else if (std::memcmp(word, "se", 2) == 0) {
            unsigned char period[4];
            if (!ReadExactly(client, word, 5) || !ReadExactly(client, period, 4) || !WriteAll(client, period, 4))
                break;
        } else if (std::memcmp(word, "sh", 2) == 0) {
            unsigned char count[4];
            if (!ReadExactly(client, word, 4) || !ReadExactly(client, count, 4))
                break;
            const std::uint32_t n = Le32(count);
            const std::uint32_t bytes = (n + 7) / 8;
            if (bytes > kMaxVectorBytes) {
                std::fprintf(stderr, "xvc_sink: a shift of %u bits is too large\n", n);
                status = 1;
                break;
            }
            if (!ReadExactly(client, vectors, 2 * bytes) || !WriteAll(client, zeros, bytes))
                break;
            ++shifts;
            bits += n;
        } else {
            std::fprintf(stderr, "xvc_sink: unknown request\n");
            status = 1;
            break;
        }
    }
    std::fprintf(stderr, "xvc_sink: %llu shifts, %llu bits answered\n", shifts, bits);
    return status;
}
