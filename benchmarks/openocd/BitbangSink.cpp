// BitbangSink.cpp: the bare remote_bitbang sink the OpenOCD benchmark runs
// beside jtag-server: it answers every read 'R' with '0' and does nothing
// else, so OpenOCD playing a file through it runs at the protocol's own
// limit. Listens on 127.0.0.1 at a free port (printed: "listening on
// 127.0.0.1:PORT"), serves one client until 'Q' or the end of its stream,
// then prints on stderr how many reads it answered and in how many replies
// (each reply is one wait of the client).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "benchmarks/support/LoopbackListener.h"

int main()
{
    const LoopbackListener listener("bitbang_sink");
    const int client = listener.Client();
    if (client < 0)
        return 2;
    static char input[65536];
    std::string replies;
    unsigned long long reads = 0, answers = 0;
    for (bool quit = false; !quit;) {
        const ssize_t got = read(client, input, sizeof input);
        if (got <= 0)
            break;
        const char *begin = input;
        const char *end = input + got;
        quit = std::find(begin, end, 'Q') != end;
        const auto count = std::size_t(std::count(begin, end, 'R'));
        if (count == 0)
            continue;
        replies.assign(count, '0');
        if (write(client, replies.data(), count) != ssize_t(count))
            break;
        reads += count;
        ++answers;
    }
    std::fprintf(stderr, "bitbang_sink: %llu reads answered in %llu replies\n", reads, answers);
    return 0;
}
