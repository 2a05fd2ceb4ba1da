// RegularFile.cpp: non-blocking opens that keep regular files only.
#include "platform/machine/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

// Closes the descriptor held so far before taking the other's; without the self test, a self-move
// would close it and lose it.
FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string RegularFile::Failure() const
{
    // O_NOFOLLOW refuses a symbolic link with ELOOP, whose own text would
    // mislead.
    if (error == ELOOP)
        return "cannot open: a symbolic link, which is not followed";
    return std::string("cannot open: ") + (error != 0 ? std::strerror(error) : "not a regular file");
}

RegularFile OpenRegularFile(const std::string &path, int flags)
{
    RegularFile file;
    // O_NONBLOCK keeps a FIFO without a writer from stalling the open before its type is known.
    FileDescriptor fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        file.error = errno;
        return file;
    }
    struct stat info {};
    // Asking the descriptor, not the path, ties type and size to the file actually opened.
    if (::fstat(fd.Get(), &info) != 0) {
        file.error = errno;
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        // Zero makes Failure() say "not a regular file".
        file.error = S_ISDIR(info.st_mode) ? EISDIR : 0;
        return file;
    }
    // Earlier returns leave `file.fd` empty, and the local `fd` closes what was opened.
    file.fd = std::move(fd);
    file.size = static_cast<long long>(info.st_size);
    return file;
}

} // namespace bench
