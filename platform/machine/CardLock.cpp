// CardLock.cpp: the card's flock and its holder file.
#include "platform/machine/CardLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/card/Notice.h"

namespace bench {

namespace {

// The holder file of a locked file: named after the card and the file's
// identity, so that two trees with a card at the same address never share
// one.
std::string HolderFile(const std::string &cardName, const struct stat &info)
{
    char identity[48];
    std::snprintf(identity, sizeof identity, "-%llx-%llx.lock", static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return std::string(kLockFolder) + "/mastertest-" + cardName + identity;
}

// "PID 1234 (mastertest)" from a holder file, or "another process".
std::string Holder(const std::string &file)
{
    const RegularFile holder = OpenRegularFile(file, O_RDONLY | O_NOFOLLOW);
    char text[96] = {};
    if (!holder.fd || ::read(holder.fd.Get(), text, sizeof text - 1) <= 0)
        return "another process";
    long pid = 0;
    char name[32] = {};
    if (std::sscanf(text, "%ld %31[-+._a-zA-Z0-9]", &pid, name) != 2 || pid <= 0)
        return "another process";
    return "PID " + std::to_string(pid) + " (" + name + ")";
}

} // namespace

CardLock &CardLock::operator=(CardLock &&other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = std::move(other.m_fd);
        m_holderFile = std::move(other.m_holderFile);
        other.m_holderFile.clear();
    }
    return *this;
}

CardLock::~CardLock() { Release(); }

void CardLock::Release()
{
    // The holder file goes first: once the lock is free, the next holder
    // writes its own.
    if (!m_holderFile.empty())
        ::unlink(m_holderFile.c_str());
    m_holderFile.clear();
    m_fd = FileDescriptor();
}

CardLock::Outcome CardLock::Take(const std::string &path, const std::string &cardName, std::string &why)
{
    RegularFile file = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
    if (!file.fd) {
        why = path + ": " + file.Failure();
        return Outcome::Failed;
    }
    struct stat info {};
    ::fstat(file.fd.Get(), &info);
    const std::string holderFile = HolderFile(cardName, info);
    if (::flock(file.fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            why = path + ": cannot lock: " + std::strerror(errno);
            return Outcome::Failed;
        }
        why = Holder(holderFile);
        return Outcome::Held;
    }
    Release();
    m_fd = std::move(file.fd);
    // Without a holder file (no /run/lock, or one left by another user) the
    // lock holds all the same; the next process is only not told who.
    const FileDescriptor holder(
        ::open(holderFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644));
    if (holder) {
        const std::string text = std::to_string(::getpid()) + " " + ProgramName() + "\n";
        if (::write(holder.Get(), text.data(), text.size()) == ssize_t(text.size()))
            m_holderFile = holderFile;
    }
    return Outcome::Taken;
}

} // namespace bench
