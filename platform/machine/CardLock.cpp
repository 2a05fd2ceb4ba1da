// CardLock.cpp: the card's flock and its holder, found in /proc/locks.
#include "platform/machine/CardLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace bench {

namespace {

// The program name of a live process, or "" when it is gone.
std::string ProcessName(long pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/comm";
    const RegularFile file = OpenRegularFile(path, O_RDONLY);
    char text[32] = {};
    const ssize_t got = file.fd ? ::read(file.fd.Get(), text, sizeof text - 1) : -1;
    if (got <= 0)
        return {};
    std::string name(text, std::size_t(got));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0'))
        name.pop_back();
    for (char &c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return name;
}

// The holder of a FLOCK on the inode `device`/`inode` in the text of a
// lock table: lines "N: FLOCK  ADVISORY  WRITE PID MAJ:MIN:INODE START END",
// the device numbers in hexadecimal; a waiter's line ("N: -> FLOCK ...")
// holds nothing.
std::string HolderIn(FILE *table, unsigned major, unsigned minor, unsigned long long inode)
{
    char line[256];
    while (std::fgets(line, sizeof line, table) != nullptr) {
        char kind[16] = {}, mode[16] = {}, access[16] = {};
        long pid = 0;
        unsigned lockMajor = 0, lockMinor = 0;
        unsigned long long lockInode = 0;
        const char *fields = std::strchr(line, ':');
        if (fields == nullptr || std::strstr(line, "->") != nullptr)
            continue;
        if (std::sscanf(fields + 1, "%15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &lockMajor, &lockMinor,
                        &lockInode) != 7)
            continue;
        if (std::strcmp(kind, "FLOCK") != 0 || lockMajor != major || lockMinor != minor || lockInode != inode ||
            pid <= 0)
            continue;
        if (const std::string name = ProcessName(pid); !name.empty())
            return "PID " + std::to_string(pid) + " (" + name + ")";
    }
    return {};
}

} // namespace

std::string FlockHolder(const std::string &path, const char *locks)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    FILE *table = std::fopen(locks, "re");
    if (table == nullptr)
        return {};
    const std::string holder = HolderIn(table, major(info.st_dev), minor(info.st_dev), info.st_ino);
    std::fclose(table);
    return holder;
}

CardLock::Outcome CardLock::Take(const std::string &path, std::string &why)
{
    RegularFile file = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
    if (!file.fd) {
        why = path + ": " + file.Failure();
        return Outcome::Failed;
    }
    if (::flock(file.fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            why = path + ": cannot lock: " + std::strerror(errno);
            return Outcome::Failed;
        }
        why = FlockHolder(path);
        if (why.empty())
            why = "another process";
        return Outcome::Held;
    }
    m_fd = std::move(file.fd);
    m_holder = ::getpid();
    return Outcome::Taken;
}

bool CardLock::Holds() const { return m_fd && m_holder == ::getpid(); }

} // namespace bench
