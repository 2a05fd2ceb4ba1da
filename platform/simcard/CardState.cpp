// CardState.cpp: the state file's text, its lock and its safe replacement.
#include "platform/simcard/CardState.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/simcard/StateText.h"

namespace bench {

namespace {

constexpr std::string_view kMagic = "mastertest-simcard-state";
constexpr int kVersion = 2;
constexpr off_t kMaxFileBytes = 64 << 20;

std::string Reason(const std::string &what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(std::size_t(written));
    }
    return true;
}

} // namespace

std::string CardStateText(SimCard &card)
{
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
    if (!in.Number(version, kVersion, kVersion))
        return "a state file of another version";
    if (!in.Line("card") || !in.Word(description))
        return in.Error();
    if (description != card.Description())
        return "the state of another card (" + description + "), not of " + card.Description();
    if (!in.Line("saved") || !in.Number(saved, 0, INT64_MAX / 2) || !in.Line("bridge"))
        return in.Error();
    for (std::uint32_t &word : card.bridge)
        if (!in.Hex(word))
            return in.Error();
    // Times count on from the save, as a card's clock runs while no process
    // looks at it; after a restart of the machine the monotonic clock began
    // again, and the card goes on from the moment it is loaded.
    const std::int64_t now = card.time.Now();
    const std::int64_t base = now >= saved ? saved : now;
    for (int number = 1; number <= kMastersPerCard; ++number) {
        int given = 0;
        if (!in.Line("master") || !in.Number(given, number, number) || !card.Master(number).Load(in, base))
            return in.Error();
    }
    return in.AtEnd() ? std::string() : in.Error();
}

std::string OpenCardState(SimCard &card)
{
    const std::string &path = card.statePath;
    const std::string lockPath = path + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0)
        return Reason("cannot open the lock file \"" + lockPath + "\"");
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return "the state file \"" + path + "\" is in use by another process (its lock \"" + lockPath + "\" is held)";
    }
    card.stateLock = lock;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? std::string() : Reason("cannot read the state file \"" + path + "\"");
    struct stat status{};
    std::string text;
    std::string error;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        error = "the state file \"" + path + "\" is not a regular file";
    else if (status.st_size > kMaxFileBytes)
        error = "the state file \"" + path + "\" is larger than a card's state";
    else
        text.resize(std::size_t(status.st_size));
    std::size_t got = 0;
    while (error.empty() && got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = Reason("cannot read the state file \"" + path + "\"");
            break;
        }
        got += std::size_t(n);
    }
    ::close(fd);
    if (!error.empty() || text.empty())
        return error;
    const std::string why = LoadCardStateText(card, text);
    return why.empty() ? why : "the state file \"" + path + "\" is refused: " + why;
}

std::string SaveCardState(SimCard &card)
{
    const std::string &path = card.statePath;
    std::string error;
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = Reason("cannot write the state file \"" + path + "\"");
    } else {
        const std::string text = CardStateText(card);
        const bool written = WriteAll(fd, text) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
        if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
            error = Reason("cannot write the state file \"" + path + "\"");
            ::unlink(temporary.c_str());
        }
    }
    if (card.stateLock >= 0)
        ::close(card.stateLock);
    card.stateLock = -1;
    return error;
}

} // namespace bench
