// JtagServer.cpp: the socket side of jtag-server: the listening socket made
// safely, the signals that end it, one client at a time, and when the batch
// of commands goes to the bus.
#include "cli/JtagServer.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "cli/Json.h"
#include "cli/Output.h"
#include "ops/BusRun.h"
#include "ops/RemoteBitbang.h"

namespace cli {

namespace {

// How long a stream that stopped at one of OpenOCD's block boundaries may
// take to go on before its batch runs anyway.
constexpr long kBlockGraceNs = 500'000;

void Note(const std::string &text)
{
    std::fprintf(stderr, "mastertest-cli: jtag-server: %s\n", text.c_str());
}

std::string SystemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// A file descriptor closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { Reset(); }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int Get() const { return m_fd; }

private:
    int m_fd = -1;
};

// "127.0.0.1:3335", "[::1]:3335".
std::string AddressText(const sockaddr *address, socklen_t length)
{
    if (address->sa_family == AF_UNIX)
        return "a local client";
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    if (getnameinfo(address, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return address->sa_family == AF_INET6 ? "[" + std::string(host) + "]:" + port : std::string(host) + ":" + port;
}

// The listening socket; a Unix socket's file goes with it, if it is still
// the one this server made.
class Listener {
public:
    Listener() = default;
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    ~Listener()
    {
        struct stat now {};
        if (!m_path.empty() && lstat(m_path.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) && now.st_dev == m_made.st_dev &&
            now.st_ino == m_made.st_ino)
            unlink(m_path.c_str());
    }

    // "" or why it cannot listen.
    std::string OpenTcp(const std::string &address, std::uint32_t port)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
        addrinfo *found = nullptr;
        const std::string service = std::to_string(port);
        if (getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr)
            return "--listen \"" + address + "\": not a numeric IPv4 or IPv6 address";
        std::string error;
        m_fd.Reset(socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        const int one = 1;
        if (m_fd.Get() < 0)
            error = SystemError("socket");
        else if (setsockopt(m_fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
            error = SystemError("SO_REUSEADDR");
        else if (bind(m_fd.Get(), found->ai_addr, found->ai_addrlen) != 0)
            error = SystemError("cannot listen on " + AddressText(found->ai_addr, found->ai_addrlen));
        freeaddrinfo(found);
        if (!error.empty())
            return error;
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        getsockname(m_fd.Get(), reinterpret_cast<sockaddr *>(&bound), &length);
        m_name = AddressText(reinterpret_cast<sockaddr *>(&bound), length);
        m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                             : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
        return Listen();
    }

    std::string OpenUnix(const std::string &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return "--unix " + path + ": a socket path holds at most " + std::to_string(sizeof address.sun_path - 1) +
                   " bytes";
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (std::string error = ClearStaleSocket(path, address); !error.empty())
            return error;
        m_fd.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (m_fd.Get() < 0)
            return SystemError("socket");
        // The socket file is made with mode 0600 from the start: no other
        // user may reach the card through it, not even for a moment.
        const mode_t mask = umask(0177);
        const int bound = bind(m_fd.Get(), reinterpret_cast<sockaddr *>(&address), sizeof address);
        umask(mask);
        if (bound != 0)
            return SystemError("--unix " + path);
        m_path = path;
        lstat(path.c_str(), &m_made);
        m_name = path;
        return Listen();
    }

    int Fd() const { return m_fd.Get(); }
    const std::string &Name() const { return m_name; }
    int Port() const { return m_port; }

private:
    std::string Listen()
    {
        return listen(m_fd.Get(), 1) == 0 ? "" : SystemError("listen");
    }

    // A socket file no server listens on is left from a server that ended
    // abruptly: it goes. Anything else at the path stays.
    static std::string ClearStaleSocket(const std::string &path, const sockaddr_un &address)
    {
        struct stat existing {};
        if (lstat(path.c_str(), &existing) != 0)
            return errno == ENOENT ? "" : SystemError("--unix " + path);
        if (!S_ISSOCK(existing.st_mode))
            return "--unix " + path + ": the path exists and is not a socket; it is not replaced";
        Descriptor probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (probe.Get() < 0)
            return SystemError("socket");
        if (connect(probe.Get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return "--unix " + path + ": a server already listens there";
        if (errno != ECONNREFUSED)
            return SystemError("--unix " + path);
        if (unlink(path.c_str()) != 0)
            return SystemError("--unix " + path + ": the stale socket cannot be removed");
        return "";
    }

    Descriptor m_fd;
    std::string m_path;
    struct stat m_made {};
    std::string m_name;
    int m_port = 0;
};

// SIGINT and SIGTERM, taken as a readable descriptor while the server
// runs, so that every wait of the server sees them.
class StopSignals {
public:
    StopSignals()
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        sigprocmask(SIG_BLOCK, &m_set, &m_before);
        m_fd.Reset(signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK));
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;
    ~StopSignals()
    {
        m_fd.Reset();
        sigprocmask(SIG_SETMASK, &m_before, nullptr);
    }
    bool Ok() const { return m_fd.Get() >= 0; }
    int Fd() const { return m_fd.Get(); }
    // The signal taken, or 0.
    int Take()
    {
        signalfd_siginfo info{};
        return read(m_fd.Get(), &info, sizeof info) == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
    }

private:
    sigset_t m_set{};
    sigset_t m_before{};
    Descriptor m_fd;
};

class Server {
public:
    Server(const ops::MasterRef &master, Listener &listener, StopSignals &signals)
        : m_master(master), m_bitbang(ops::BusMaster{master}), m_listener(listener), m_signals(signals)
    {
    }

    // Serves clients until a signal; false when it must end otherwise.
    bool Run()
    {
        for (;;) {
            pollfd waits[] = {{m_signals.Fd(), POLLIN, 0}, {m_listener.Fd(), POLLIN, 0}};
            if (poll(waits, 2, -1) < 0 && errno != EINTR) {
                Note(SystemError("poll"));
                return false;
            }
            if (waits[0].revents != 0 && m_signals.Take() != 0)
                return true;
            if (waits[1].revents == 0)
                continue;
            sockaddr_storage from{};
            socklen_t length = sizeof from;
            Descriptor client(accept4(m_listener.Fd(), reinterpret_cast<sockaddr *>(&from), &length,
                                      SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (client.Get() < 0) {
                if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED)
                    continue;
                Note(SystemError("accept"));
                return false;
            }
            if (Serve(client.Get(), AddressText(reinterpret_cast<sockaddr *>(&from), length)))
                return true;
            if (CardLost())
                return false;
        }
    }

private:
    // After a client: whether the card can no longer be driven (it went
    // away, or a kernel driver took it), which ends the server, said once.
    bool CardLost()
    {
        std::uint32_t status = 0;
        const PlxStatus result = VizuvaduridStatusRead(m_master.master, &status);
        if (result != PLX_STATUS_CARD_GONE && result != PLX_STATUS_IN_USE)
            return false;
        Note(result == PLX_STATUS_CARD_GONE ? "the card is gone: the server ends"
                                            : "a kernel driver took the card: the server ends");
        return true;
    }

    // One client until it quits, leaves or fails; true when a signal came.
    bool Serve(int client, const std::string &who)
    {
        const int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // replies are small: send them at once
        Note("client " + who + " connected");
        m_bitbang.Restart();
        std::string replies;
        std::size_t sinceFlush = 0; // bytes since the stream last paused
        bool stopped = false;
        std::string why = "left";
        for (;;) {
            // Nothing waits: sleep until the client sends. A batch waits:
            // run it as soon as the stream pauses (the client may be
            // waiting for its replies), a little later when the stream
            // stopped at one of OpenOCD's block boundaries.
            const bool block = sinceFlush > 0 && sinceFlush % ops::kOpenOcdSendBlock == 0;
            timespec grace{0, block ? kBlockGraceNs : 0};
            pollfd waits[] = {{client, POLLIN, 0}, {m_signals.Fd(), POLLIN, 0}, {m_listener.Fd(), POLLIN, 0}};
            const int ready = ppoll(waits, 3, m_bitbang.Pending() ? &grace : nullptr, nullptr);
            if (ready < 0 && errno != EINTR) {
                why = "lost: " + SystemError("poll");
                break;
            }
            if (waits[1].revents != 0 && m_signals.Take() != 0) {
                stopped = true;
                why = "ended by the signal";
                if (!m_bitbang.Flush(replies))
                    why = "ended by the signal; the last batch failed: " + m_bitbang.Error();
                Send(client, replies);
                break;
            }
            if (waits[2].revents != 0)
                RefuseSecondClient();
            if (ready == 0) {
                sinceFlush = 0;
                if (!m_bitbang.Flush(replies)) {
                    why = "dropped: " + m_bitbang.Error();
                    break;
                }
                if (!Send(client, replies)) {
                    why = "lost: " + m_sendError;
                    break;
                }
                continue;
            }
            if (waits[0].revents == 0)
                continue;
            const ssize_t got = recv(client, m_buffer, sizeof m_buffer, 0);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (got <= 0) {
                if (got < 0)
                    why = "lost: " + SystemError("recv");
                if (!m_bitbang.Flush(replies))
                    why = "left; its last batch failed: " + m_bitbang.Error();
                break;
            }
            sinceFlush += std::size_t(got);
            const ops::RemoteBitbang::Fed fed = m_bitbang.Feed(std::string_view(m_buffer, std::size_t(got)), replies);
            SaySrstOnce();
            const bool sent = Send(client, replies);
            if (fed.stop == ops::RemoteBitbang::Stop::Quit) {
                why = "quit";
                break;
            }
            if (fed.stop != ops::RemoteBitbang::Stop::None) {
                why = "dropped: " + m_bitbang.Error();
                break;
            }
            if (!sent) {
                why = "lost: " + m_sendError;
                break;
            }
        }
        const ops::RemoteBitbangCounts &counts = m_bitbang.Counts();
        Note("client " + who + " " + why + " (" + std::to_string(counts.flushes) + " flushes, " +
             std::to_string(counts.frames) + " frames, " + std::to_string(counts.cells) + " cells, " +
             std::to_string(counts.reads) + " reads)");
        return stopped;
    }

    // Writes the replies whole (the client reads them as it goes) and
    // empties them; false when the client is gone or a signal came while
    // the client did not read (m_sendError says which).
    bool Send(int client, std::string &replies)
    {
        std::size_t at = 0;
        while (at < replies.size()) {
            const ssize_t sent = send(client, replies.data() + at, replies.size() - at, MSG_NOSIGNAL);
            if (sent > 0) {
                at += std::size_t(sent);
                continue;
            }
            if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                m_sendError = SystemError("send");
                break;
            }
            pollfd waits[] = {{client, POLLOUT, 0}, {m_signals.Fd(), POLLIN, 0}};
            if (poll(waits, 2, -1) > 0 && waits[1].revents != 0) {
                m_sendError = "a signal came while it did not read its replies";
                break;
            }
        }
        const bool whole = at == replies.size();
        replies.clear();
        return whole;
    }

    void RefuseSecondClient()
    {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        Descriptor other(accept4(m_listener.Fd(), reinterpret_cast<sockaddr *>(&from), &length, SOCK_CLOEXEC));
        if (other.Get() >= 0)
            Note("client " + AddressText(reinterpret_cast<sockaddr *>(&from), length) +
                 " refused: one client at a time");
    }

    void SaySrstOnce()
    {
        if (m_bitbang.SrstAsked() && !m_srstSaid) {
            m_srstSaid = true;
            Note("SRST is not wired on the master's JTAG port: the system reset OpenOCD asked for did nothing "
                 "(reset_config trst_only)");
        }
    }

    ops::MasterRef m_master;
    ops::RemoteBitbang m_bitbang;
    Listener &m_listener;
    StopSignals &m_signals;
    bool m_srstSaid = false;
    std::string m_sendError;
    char m_buffer[65536];
};

} // namespace

int ServeJtag(const Command &command, const ops::MasterRef &master, const std::string &card, std::string_view where)
{
    StopSignals signals;
    if (!signals.Ok()) {
        PrintError(where, SystemError("jtag-server: signalfd"));
        return kExitDevice;
    }
    Listener listener;
    const std::string error = command.unixPath.empty()
                                  ? listener.OpenTcp(command.listen.empty() ? "127.0.0.1" : command.listen, command.port)
                                  : listener.OpenUnix(command.unixPath);
    if (!error.empty()) {
        PrintError(where, "jtag-server: " + error);
        return kExitUsage;
    }
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Text("listening", listener.Name()).Text("card", card).Number("master", command.master);
        if (command.unixPath.empty())
            object.Number("port", listener.Port());
        PrintJson(object);
    } else {
        std::printf("listening on %s\n", listener.Name().c_str());
    }
    std::fflush(stdout);
    Note("master " + std::to_string(command.master) + " of card " + card + ", one client at a time; Ctrl+C ends");
    auto server = std::make_unique<Server>(master, listener, signals);
    if (!server->Run())
        return kExitDevice;
    Note("stopped");
    return kExitDone;
}

} // namespace cli
