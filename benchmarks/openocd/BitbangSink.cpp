// BitbangSink.cpp: the bare remote_bitbang sink the OpenOCD benchmark runs
// beside jtag-server: it answers every read 'R' with '0' and does nothing
// else, so OpenOCD playing a file through it runs at the protocol's own
// limit. Listens on 127.0.0.1 at a free port (printed: "listening on
// 127.0.0.1:PORT"), serves one client until 'Q' or the end of its stream,
// then prints on stderr how many reads it answered and in how many replies
// (each reply is one wait of the client).
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

int main()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("bitbang_sink: listen");
        return 2;
    }
    std::printf("listening on 127.0.0.1:%u\n", unsigned(ntohs(address.sin_port)));
    std::fflush(stdout);
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) {
        std::perror("bitbang_sink: accept");
        return 2;
    }
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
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
    close(client);
    close(listener);
    return 0;
}
