// LoopbackListener.h: the one-client listener of the benchmarks' bare
// protocol sinks: a free TCP port on 127.0.0.1, said on standard output
// for the script that starts the sink, and its one client.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class LoopbackListener {
public:
    // Listens at a free port, prints "listening on 127.0.0.1:PORT" and
    // waits for one client, taken with TCP_NODELAY so that each reply
    // leaves at once. On a failure Client() is -1 and the error is said on
    // standard error after `name`.
    explicit LoopbackListener(const char *name)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            listen(m_listener, 1) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            std::perror((std::string(name) + ": listen").c_str());
            return;
        }
        std::printf("listening on 127.0.0.1:%u\n", unsigned(ntohs(address.sin_port)));
        std::fflush(stdout);
        m_client = accept(m_listener, nullptr, nullptr);
        if (m_client < 0) {
            std::perror((std::string(name) + ": accept").c_str());
            return;
        }
        const int one = 1;
        setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;
    ~LoopbackListener()
    {
        if (m_client >= 0)
            close(m_client);
        if (m_listener >= 0)
            close(m_listener);
    }
    int Client() const { return m_client; }

private:
    int m_listener = -1;
    int m_client = -1;
};
