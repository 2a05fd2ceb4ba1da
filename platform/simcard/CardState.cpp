// CardState.cpp: the state file's text, its checksum, its lock and its safe
// replacement.
#include "platform/simcard/CardState.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/card/Notice.h"
#include "platform/card/SignalsHeld.h"
#include "platform/simcard/StateText.h"

namespace bench {

namespace {

constexpr std::string_view kMagic = "mastertest-simcard-state";
constexpr int kVersion = 3; // 2: the checksum line; 3: a master passing over a refused transfer
constexpr std::string_view kChecksumLine = "checksum ";
// 64 MiB, tested before the buffer is sized from the file, so an oversized file costs no memory.
constexpr off_t kMaxFileBytes = 64 << 20;

// Reads errno, so call it before anything else can overwrite the failed call's value.
std::string Reason(const std::string &what) { return what + ": " + std::strerror(errno); }

std::string Quoted(const std::string &path) { return "\"" + path + "\""; }

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        text.remove_prefix(std::size_t(written));
    }
    return true;
}

std::uint64_t Fnv1a(std::string_view text)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : text) {
        hash ^= std::uint8_t(c);
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

std::string ChecksumOf(std::string_view state)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Fnv1a(state)));
    return text;
}

// Who holds the lock, from the lock file's "PID PROGRAM" line, or "another
// process" when it says nothing readable.
std::string Holder(int lock)
{
    char text[96] = {};
    if (::pread(lock, text, sizeof text - 1, 0) <= 0)
        return "another process";
    long pid = 0;
    char name[32] = {};
    if (std::sscanf(text, "%ld %31[-+._a-zA-Z0-9]", &pid, name) != 2 || pid <= 0)
        return "another process";
    return "PID " + std::to_string(pid) + " (" + name + ")";
}


} // namespace

std::string CardStateText(SimCard &card)
{
    // One clock reading serves the "saved" line and every master, so all relative times share the
    // same base.
    const std::int64_t now = card.time.Now();
    StateWriter out;
    out.Line(kMagic).Number(kVersion);
    out.Line("card " + card.Description());
    out.Line("saved").Number(now);
    out.Line("bridge");
    for (std::uint32_t word : card.bridge)
        out.Hex(word);
    for (int number = 1; number <= kMastersPerCard; ++number) {
        out.Line("master").Number(number);
        card.Master(number).Save(out, now);
    }
    return out.Text() + "\n";
}

std::string LoadCardStateText(SimCard &card, std::string_view text)
{
    StateReader in(text);
    int version = 0;
    std::string description;
    std::int64_t saved = 0;
    if (!in.Line(kMagic))
        return "not a simulated card's state file";
    // A range of one value: any version but kVersion is refused.
    if (!in.Number(version, kVersion, kVersion))
        return "a state file of another version";
    if (!in.Line("card") || !in.Word(description))
        return in.Error();
    if (description != card.Description())
        return "the state of another card (" + description + "), not of " + card.Description();
    // Half the int64 range leaves room to add a device's relative time to the base without
    // overflow.
    if (!in.Line("saved") || !in.Number(saved, 0, INT64_MAX / 2) || !in.Line("bridge"))
        return in.Error();
    for (std::uint32_t &word : card.bridge)
        if (!in.Hex(word))
            return in.Error();
    // Times count on from the save, as a card's clock runs while no process
    // looks at it; after a restart of the machine the monotonic clock began
    // again, and the card goes on from the moment it is loaded.
    const std::int64_t now = card.time.Now();
    // With saved = 1000 and a device time stored as +300: at now = 5000 the base is 1000 and the
    // time becomes 1300, already past; at now = 200 the base is 200 and it becomes 500, still 300
    // ahead.
    const std::int64_t base = now >= saved ? saved : now;
    for (int number = 1; number <= kMastersPerCard; ++number) {
        int given = 0;
        if (!in.Line("master") || !in.Number(given, number, number) || !card.Master(number).Load(in, base))
            return in.Error();
    }
    // Text left after the last master is refused too.
    return in.AtEnd() ? std::string() : in.Error();
}

std::string SealStateText(const std::string &state)
{
    return state + std::string(kChecksumLine) + ChecksumOf(state) + "\n";
}

std::string_view UnsealStateText(std::string_view file, std::string &why)
{
    // What the file is and its version are told first: a file of version 1
    // has no checksum, and a foreign one is no state file at all.
    const std::string head = std::string(kMagic) + " ";
    const std::string current = head + std::to_string(kVersion) + "\n";
    if (!file.starts_with(head)) {
        why = "not a simulated card's state file";
        return {};
    }
    if (!file.starts_with(current)) {
        why = "a state file of another version";
        return {};
    }
    const std::size_t last = file.size() >= 2 ? file.rfind('\n', file.size() - 2) : std::string_view::npos;
    const std::string_view seal = last == std::string_view::npos ? std::string_view() : file.substr(last + 1);
    if (!file.ends_with('\n') || !seal.starts_with(kChecksumLine)) {
        why = "damaged or cut short: its checksum line is missing";
        return {};
    }
    const std::string_view state = file.substr(0, last + 1);
    const std::string_view given = seal.substr(kChecksumLine.size(), seal.size() - kChecksumLine.size() - 1);
    if (given != ChecksumOf(state)) {
        why = "damaged: its checksum does not match its contents";
        return {};
    }
    return state;
}

std::string OpenCardState(SimCard &card)
{
    const std::string &path = card.statePath;
    const std::string lockPath = path + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (lock < 0)
        return errno == ELOOP ? "the lock file " + Quoted(lockPath) + " is a symbolic link, which is not followed"
                              : Reason("cannot open the lock file " + Quoted(lockPath));
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const std::string holder = Holder(lock);
        ::close(lock);
        return "the state file " + Quoted(path) + " is in use by " + holder + " (its lock " + Quoted(lockPath) +
               " is held)";
    }
    card.stateLock = lock;
    // The holder's name, for the next process that finds the lock held.
    const std::string holder = std::to_string(::getpid()) + " " + ProgramName() + "\n";
    if (::ftruncate(lock, 0) == 0)
        (void)!::pwrite(lock, holder.data(), holder.size(), 0);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        if (errno == ELOOP)
            return "the state file " + Quoted(path) + " is a symbolic link, which is not followed";
        return Reason("cannot read the state file " + Quoted(path));
    }
    struct stat status{};
    std::string text;
    std::string error;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        error = "the state file " + Quoted(path) + " is not a regular file";
    else if (status.st_size > kMaxFileBytes)
        error = "the state file " + Quoted(path) + " is larger than a card's state";
    else
        text.resize(std::size_t(status.st_size));
    std::size_t got = 0;
    while (error.empty() && got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = Reason("cannot read the state file " + Quoted(path));
            break;
        }
        got += std::size_t(n);
    }
    ::close(fd);
    if (!error.empty() || text.empty())
        return error;
    std::string why;
    const std::string_view state = UnsealStateText(text, why);
    if (why.empty())
        why = LoadCardStateText(card, state);
    return why.empty() ? why : "the state file " + Quoted(path) + " is refused: " + why;
}

std::string WriteCardState(SimCard &card, bool durable)
{
    const std::string &path = card.statePath;
    const std::string text = SealStateText(CardStateText(card));
    // SIGINT and SIGTERM wait while the file is replaced, so that neither
    // leaves a temporary behind.
    const SignalsHeld held(SignalsHeld::Only({SIGINT, SIGTERM}));
    // One temporary name is enough: the lock keeps every other process off.
    // It is exchanged with FILE rather than renamed over it: as atomic, and
    // about ten times cheaper on ext4, which starts writing a file renamed
    // over another back at once. The temporary then holds the state before,
    // and is written over next time.
    const std::string temporary = path + ".new";
    // Written over and then cut to length, not truncated first: ext4 also
    // starts writing back a file truncated to zero when it is closed.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return Reason("cannot write the state file " + Quoted(path));
    const bool written =
        WriteAll(fd, text) && ::ftruncate(fd, off_t(text.size())) == 0 && (!durable || ::fsync(fd) == 0);
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    bool replaced = false;
    if (written && closed) {
        replaced = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0;
        if (!replaced) // no FILE yet, or a file system without the exchange
            replaced = ::rename(temporary.c_str(), path.c_str()) == 0;
    }
    if (!replaced) {
        if (!written)
            errno = writeError;
        std::string error = Reason("cannot write the state file " + Quoted(path));
        ::unlink(temporary.c_str());
        return error;
    }
    if (durable)
        ::unlink(temporary.c_str());
    return {};
}

std::string SaveCardState(SimCard &card)
{
    const std::string error = WriteCardState(card, true);
    if (card.stateLock >= 0) {
        (void)!::ftruncate(card.stateLock, 0);
        ::close(card.stateLock);
    }
    card.stateLock = -1;
    return error;
}

} // namespace bench
