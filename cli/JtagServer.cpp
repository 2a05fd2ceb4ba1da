// JtagServer.cpp: the socket side of jtag-server: the listening socket made
// safely, the signals that end it, one client at a time, and when the batch
// of commands goes to the bus.
#include "cli/JtagServer.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include "cli/Json.h"
#include "cli/Output.h"
#include "cli/JtagProtocols.h"
#include "cli/StopSignals.h"

namespace cli {

namespace {

// Goes to stderr, so that stdout keeps only the announcement of the listening address.
void Note(const std::string &text)
{
    std::fprintf(stderr, "mastertest-cli: jtag-server: %s\n", text.c_str());
}

// Reads errno, so it has to come before any call that could change it.
std::string SystemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// A file descriptor closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    // Two owners of one number would close it twice, and the second close could hit a descriptor
    // opened in between.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { Reset(); }
    // Closes what is held before taking fd, so fd must not be the descriptor already held. Without
    // an argument it just closes.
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
    // The numeric flags keep this from asking a name server, which could hold up the one thread
    // that serves.
    if (getnameinfo(address, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
    return address->sa_family == AF_INET6 ? "[" + std::string(host) + "]:" + port : std::string(host) + ":" + port;
}

// 127.0.0.0/8, ::1 and 127.x mapped into IPv6.
bool IsLoopback(const sockaddr *address)
{
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family != AF_INET6)
        return false;
    const in6_addr &ip = reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&ip) || (IN6_IS_ADDR_V4MAPPED(&ip) && ip.s6_addr[12] == 127);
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
        // m_path is set only after a successful bind, so a failed OpenUnix removes nothing here.
        // Device and inode must both match what was recorded then: another server may have put its
        // own socket at the path since. The descriptor itself closes after this body, when the
        // members go.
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
        m_local = IsLoopback(reinterpret_cast<const sockaddr *>(&bound));
        m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                             : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
        return Listen();
    }

    std::string OpenUnix(const std::string &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path needs room for its ending zero: with the 108 bytes Linux gives sun_path, 107
        // fit and 108 are refused. The copy below takes that zero along.
        if (path.size() >= sizeof address.sun_path)
            return "--unix " + path + ": a socket path holds at most " + std::to_string(sizeof address.sun_path - 1) +
                   " bytes";
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        // Has to come before bind, which fails on any existing file, even a socket nobody listens
        // on.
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
        // Records which file was made, for the comparison in the destructor.
        lstat(path.c_str(), &m_made);
        m_name = path;
        return Listen();
    }

    int Fd() const { return m_fd.Get(); }
    const std::string &Name() const { return m_name; }
    // Only this machine can connect: a loopback address or a Unix socket.
    bool Local() const { return m_local; }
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
        // lstat does not follow a symbolic link, so a link at the path counts as no socket and
        // stays, even when it points to one.
        if (lstat(path.c_str(), &existing) != 0)
            return errno == ENOENT ? "" : SystemError("--unix " + path);
        if (!S_ISSOCK(existing.st_mode))
            return "--unix " + path + ": the path exists and is not a socket; it is not replaced";
        Descriptor probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (probe.Get() < 0)
            return SystemError("socket");
        if (connect(probe.Get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return "--unix " + path + ": a server already listens there";
        // Only a refused connection shows that nobody listens. Another error, such as missing
        // permission, says nothing about the server, so the file stays.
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
    bool m_local = true;
};

// Accepts and closes every other client at once while one is served,
// whatever the served one is doing (a long run on the bus, replies it does
// not read), on a thread of its own.
class SecondClientRefuser {
public:
    explicit SecondClientRefuser(int listener) : m_listener(listener), m_wake(eventfd(0, EFD_CLOEXEC))
    {
        if (m_wake.Get() >= 0)
            m_thread = std::thread([this] { Refuse(); });
    }
    SecondClientRefuser(const SecondClientRefuser &) = delete;
    SecondClientRefuser &operator=(const SecondClientRefuser &) = delete;
    ~SecondClientRefuser()
    {
        if (!m_thread.joinable())
            return;
        const std::uint64_t one = 1;
        if (write(m_wake.Get(), &one, sizeof one) != ssize_t(sizeof one))
            Note(SystemError("eventfd"));
        m_thread.join();
    }

private:
    void Refuse()
    {
        for (;;) {
            pollfd waits[] = {{m_wake.Get(), POLLIN, 0}, {m_listener, POLLIN, 0}};
            if (poll(waits, 2, -1) < 0 && errno != EINTR)
                return;
            if (waits[0].revents != 0)
                return;
            if (waits[1].revents == 0)
                continue;
            sockaddr_storage from{};
            socklen_t length = sizeof from;
            Descriptor other(accept4(m_listener, reinterpret_cast<sockaddr *>(&from), &length, SOCK_CLOEXEC));
            if (other.Get() >= 0)
                Note("client " + AddressText(reinterpret_cast<sockaddr *>(&from), length) +
                     " refused: one client at a time");
        }
    }

    int m_listener;
    Descriptor m_wake;
    std::thread m_thread;
};

using Clock = std::chrono::steady_clock;

// What bounds the waits of one client's session.
struct ClientLimits {
    std::chrono::seconds idle{0}; // --idle: 0 waits for ever
};

class Server {
public:
    Server(JtagProtocol &protocol, const ops::MasterRef &master, Listener &listener, StopSignals &signals,
           const ClientLimits &limits)
        : m_protocol(protocol), m_master(master), m_listener(listener), m_signals(signals), m_limits(limits)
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
            const std::string who = AddressText(reinterpret_cast<sockaddr *>(&from), length);
            bool stopped = false;
            {
                SecondClientRefuser refuser(m_listener.Fd());
                stopped = Serve(client.Get(), who);
            }
            // The client learns the session is over only now, once no
            // refuser is left: a client that reconnects at once is served.
            Close(client.Get());
            if (stopped)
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
        m_protocol.Restart();
        std::string replies;
        std::size_t sinceFlush = 0; // bytes since the stream last paused
        Clock::time_point lastHeard = Clock::now();
        bool stopped = false;
        std::string why = "left";
        for (;;) {
            // Nothing waits: sleep until the client sends, or until it has
            // been silent too long. Work waits: run it when the stream
            // pauses.
            const bool pending = m_protocol.Pending();
            const std::string unfinished = m_protocol.Unfinished();
            std::optional<Clock::time_point> deadline;
            const auto sooner = [&](Clock::time_point at) {
                if (!deadline || at < *deadline)
                    deadline = at;
            };
            if (pending)
                sooner(Clock::now() + m_protocol.Grace(sinceFlush));
            if (m_limits.idle.count() > 0)
                sooner(lastHeard + m_limits.idle);
            if (!unfinished.empty())
                sooner(lastHeard + kRequestStall);
            timespec wait{};
            if (deadline) {
                const auto left = std::max(Clock::duration::zero(), *deadline - Clock::now());
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                wait = {time_t(ns / 1000000000), long(ns % 1000000000)};
            }
            pollfd waits[] = {{client, POLLIN, 0}, {m_signals.Fd(), POLLIN, 0}};
            const int ready = ppoll(waits, 2, deadline ? &wait : nullptr, nullptr);
            if (ready < 0 && errno != EINTR) {
                why = "lost: " + SystemError("poll");
                break;
            }
            if (waits[1].revents != 0 && m_signals.Take() != 0) {
                stopped = true;
                why = "ended by the signal";
                if (!m_protocol.Flush(replies))
                    why = "ended by the signal; the last batch failed: " + m_protocol.Error();
                Send(client, replies);
                break;
            }
            if (ready == 0 && pending) {
                sinceFlush = 0;
                if (!m_protocol.Flush(replies)) {
                    why = "dropped: " + m_protocol.Error();
                    Send(client, replies);
                    break;
                }
                if (!Send(client, replies)) {
                    why = "lost: " + m_sendError;
                    break;
                }
                continue;
            }
            if (ready == 0) {
                const Clock::time_point now = Clock::now();
                if (!unfinished.empty() && now >= lastHeard + kRequestStall) {
                    why = "dropped: it stopped for " + std::to_string(kRequestStall.count()) + " s in " + unfinished;
                    break;
                }
                if (m_limits.idle.count() > 0 && now >= lastHeard + m_limits.idle) {
                    why = "ended: it sent nothing for " + std::to_string(m_limits.idle.count()) + " s (--idle)";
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
                // Gone, or only half-closed (it may still read): what it
                // sent runs and every reply goes before the connection ends.
                if (got < 0)
                    why = "lost: " + SystemError("recv");
                else if (!unfinished.empty())
                    why = "left in " + unfinished;
                if (!m_protocol.Flush(replies))
                    why += "; its last batch failed: " + m_protocol.Error();
                if (got == 0 && !Send(client, replies))
                    why += "; its last replies were lost: " + m_sendError;
                break;
            }
            sinceFlush += std::size_t(got);
            const JtagProtocol::Outcome outcome = m_protocol.Feed(std::string_view(m_buffer, std::size_t(got)), replies);
            // The clock is read only where a bound needs it (on this kind of
            // machine reading it costs as much as a small request's work).
            if (m_limits.idle.count() > 0 || !m_protocol.Unfinished().empty())
                lastHeard = Clock::now();
            if (const std::string note = m_protocol.TakeNote(); !note.empty())
                Note(note);
            const bool sent = Send(client, replies);
            if (outcome == JtagProtocol::Outcome::Quit) {
                why = "quit";
                break;
            }
            if (outcome == JtagProtocol::Outcome::Dropped) {
                why = "dropped: " + m_protocol.Error();
                break;
            }
            if (!sent) {
                why = "lost: " + m_sendError;
                break;
            }
        }
        Note("client " + who + " " + why + " (" + m_protocol.CountsText() + ")");
        return stopped;
    }

    // Writes the replies whole (the client reads them as it goes) and
    // empties them; false when the client is gone, stops reading for the
    // --idle time, or a signal came while it did not read (m_sendError says
    // which).
    bool Send(int client, std::string &replies)
    {
        std::size_t at = 0;
        std::optional<Clock::time_point> lastProgress; // read when the client first stops reading
        while (at < replies.size()) {
            const ssize_t sent = send(client, replies.data() + at, replies.size() - at, MSG_NOSIGNAL);
            if (sent > 0) {
                at += std::size_t(sent);
                lastProgress.reset();
                continue;
            }
            if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                m_sendError = SystemError("send");
                break;
            }
            int timeout = -1;
            if (m_limits.idle.count() > 0) {
                if (!lastProgress)
                    lastProgress = Clock::now();
                const auto left = *lastProgress + m_limits.idle - Clock::now();
                if (left <= Clock::duration::zero()) {
                    m_sendError = "it read no reply for " + std::to_string(m_limits.idle.count()) + " s (--idle)";
                    break;
                }
                timeout = int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
            }
            pollfd waits[] = {{client, POLLOUT, 0}, {m_signals.Fd(), POLLIN, 0}};
            if (poll(waits, 2, timeout) > 0 && waits[1].revents != 0) {
                m_sendError = "a signal came while it did not read its replies";
                break;
            }
        }
        const bool whole = at == replies.size();
        replies.clear();
        return whole;
    }

    // Ends the connection so that the client gets every reply sent: the
    // server says it is done (FIN), then reads what the client still sends
    // until it closes too, for a short while, so that closing never throws
    // away replies in flight (a close with unread input resets the
    // connection).
    void Close(int client)
    {
        shutdown(client, SHUT_WR);
        const Clock::time_point until = Clock::now() + kCloseDrain;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            pollfd waits[] = {{client, POLLIN, 0}};
            if (left <= 0)
                return;
            const int ready = poll(waits, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue; // a stop signal: the client still gets its replies
            if (ready <= 0)
                return;
            const ssize_t got = recv(client, m_buffer, sizeof m_buffer, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                return;
        }
    }

    // A request that stops half-way for this long ends the connection: a
    // client sends each request whole.
    static constexpr std::chrono::seconds kRequestStall{5};
    static constexpr std::chrono::milliseconds kCloseDrain{1000};

    JtagProtocol &m_protocol;
    ops::MasterRef m_master;
    Listener &m_listener;
    StopSignals &m_signals;
    ClientLimits m_limits;
    std::string m_sendError;
    char m_buffer[65536];
};

} // namespace

int ServeJtag(const Command &command, const ops::MasterRef &master, const std::string &card, std::string_view where)
{
    StopSignals signals({SIGINT, SIGTERM});
    if (!signals.Ok()) {
        PrintError(where, SystemError("jtag-server: pipe"));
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
    if (!listener.Local())
        Note("warning: " + listener.Name() + " is reachable from beyond this machine: anyone who can reach it "
             "drives the card's JTAG port (the protocol has no password)");
    const std::unique_ptr<JtagProtocol> protocol =
        command.xvc ? MakeXvcProtocol(ops::BusMaster{master}) : MakeBitbangProtocol(ops::BusMaster{master});
    Note("master " + std::to_string(command.master) + " of card " + card + " (" + protocol->Name() +
         "), one client at a time; Ctrl+C ends");
    ClientLimits limits;
    limits.idle = std::chrono::seconds(command.idleSeconds);
    auto server = std::make_unique<Server>(*protocol, master, listener, signals, limits);
    if (!server->Run())
        return kExitDevice;
    Note("stopped");
    return kExitDone;
}

} // namespace cli
