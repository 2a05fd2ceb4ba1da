// RegularFile.h: opening a file that must be a regular one (a sysfs
// attribute, a dump file) so that nothing can block: the open does not wait,
// and what is not a regular file is refused with a message.
#pragma once

#include <string>

namespace bench {

// An open file descriptor, closed when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor();

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

struct RegularFile {
    FileDescriptor fd;  // open only when the file is regular
    long long size = 0; // its length in bytes
    int error = 0;      // errno of a refused open; 0 when it is not a regular file
    // "cannot open: REASON" when fd is closed, as the frame files say it.
    std::string Failure() const;
};

// Opens `path` with `flags` (O_RDONLY or O_RDWR, O_NOFOLLOW where a link
// must not be followed; O_NONBLOCK and O_CLOEXEC are added): a FIFO without
// a writer cannot hold the call.
RegularFile OpenRegularFile(const std::string &path, int flags);

} // namespace bench
