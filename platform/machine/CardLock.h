// CardLock.h: one process at a time on a card. The lock is an exclusive
// flock on a file of the card that every user opens the same way (its
// sysfs `config`), held for as long as the lock lives. Who holds it is read
// from the kernel's own table of locks (/proc/locks), so a holder that has
// ended is never named, and nothing is left behind when a holder ends.
#pragma once

#include <string>
#include <sys/types.h>

#include "platform/machine/RegularFile.h"

namespace bench {

class CardLock {
public:
    enum class Outcome { Taken, Held, Failed };

    // Takes the lock of the card whose file is `path` (opened without
    // following a symbolic link). Held: `why` says who holds it, as
    // "PID 1234 (mastertest)" or "another process"; Failed: why the file
    // could not be locked.
    Outcome Take(const std::string &path, std::string &why);
    // Whether this process holds it: a child of fork() shares the parent's
    // descriptor, not its hold.
    bool Holds() const;

private:
    FileDescriptor m_fd;
    pid_t m_holder = 0;
};

// "PID 1234 (mastertest)" for the live process that /proc/locks (or the
// file `locks` names in its place) shows holding a FLOCK on `path`'s inode,
// "" when none does or the table cannot be read.
std::string FlockHolder(const std::string &path, const char *locks = "/proc/locks");

} // namespace bench
