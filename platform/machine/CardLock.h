// CardLock.h: one process at a time on a card. The lock is an exclusive
// flock on a file of the card that every user opens the same way (its
// sysfs `config`), held for as long as the lock lives; the holder's PID and
// program name are written beside it in /run/lock, so that the next process
// is told who holds the card.
#pragma once

#include <string>

#include "platform/machine/RegularFile.h"

namespace bench {

class CardLock {
public:
    enum class Outcome { Taken, Held, Failed };

    CardLock() = default;
    CardLock(CardLock &&) noexcept = default;
    CardLock &operator=(CardLock &&) noexcept;
    CardLock(const CardLock &) = delete;
    CardLock &operator=(const CardLock &) = delete;
    ~CardLock();

    // Takes the lock of the card whose file is `path` (opened without
    // following a symbolic link). Held: `why` says who holds it, as
    // "PID 1234 (mastertest)" or "another process"; Failed: why the file
    // could not be locked.
    Outcome Take(const std::string &path, const std::string &cardName, std::string &why);
    bool Holds() const { return bool(m_fd); }

private:
    void Release();

    FileDescriptor m_fd;
    std::string m_holderFile; // "" when none was written
};

// The folder of the holder files.
constexpr const char *kLockFolder = "/run/lock";

} // namespace bench
