// HexFile.cpp: the hexadecimal number files, read through a stdio stream.
#include "rules/HexFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "rules/HexScan.h"

namespace {

// Reads white-space separated hexadecimal numbers into a caller's buffer and remembers where the
// first token that is no number begins. ReadHexFile checks the opened descriptor, wraps it in a
// stdio stream and hands it to ReadHexStream, which feeds hexscan::ScanValue through StreamSource,
// one character of look-ahead at a time. The outcome travels in a HexFileRead, which DescribeStop
// turns into a message.
constexpr std::size_t kTokenShown = 16;

// A stdio stream as a source for hexscan::ScanValue that knows the line and
// column of the character it is about to give.
class StreamSource {
public:
    explicit StreamSource(std::FILE *file) : m_file(file), m_next(std::getc(file)) {}
    int Peek() const { return m_next; }
    void Advance()
    {
        if (m_next == '\n') {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        m_next = std::getc(m_file);
    }
    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    std::FILE *m_file;
    int m_next;
    int m_line = 1;
    int m_column = 1;
};

void AppendPrintable(std::string &text, int c)
{
    if (c >= 0x20 && c < 0x7F) {
        text += static_cast<char>(c);
    } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
        text += escaped;
    }
}

// Records where reading stopped and the characters of the token from there.
void NoteStop(HexFileRead &read, StreamSource &in, int line, int column, int sign)
{
    read.stopped = true;
    read.line = line;
    read.column = column;
    // ScanValue has already consumed the sign when it fails, so it is put back here: "-zz" is
    // shown whole though the stream stands at the first z.
    if (sign != 0)
        AppendPrintable(read.token, sign);
    for (std::size_t shown = sign != 0 ? 1 : 0; shown < kTokenShown; ++shown) {
        const int c = in.Peek();
        if (c == EOF || hexscan::IsSpace(c))
            return;
        AppendPrintable(read.token, c);
        in.Advance();
    }
    if (in.Peek() != EOF && !hexscan::IsSpace(in.Peek()))
        read.token += "...";
}

} // namespace

HexFileRead ReadHexStream(std::FILE *file, std::span<std::uint32_t> into)
{
    HexFileRead read;
    StreamSource in(file);
    for (;;) {
        // Skipped here although ScanValue would do it too: the position noted below must be the
        // token's first character, and blanks before the end must not count as a bad token.
        while (hexscan::IsSpace(in.Peek()))
            in.Advance();
        if (in.Peek() == EOF)
            break;
        const int line = in.line();
        const int column = in.column();
        const int sign = in.Peek() == '+' || in.Peek() == '-' ? in.Peek() : 0;
        std::uint32_t value = 0;
        // A number ends at the first other character, so "12zz" stores 0x12, and the next turn
        // stops at column 3 with the token "zz".
        if (!hexscan::ScanValue(in, value)) {
            NoteStop(read, in, line, column, sign);
            break;
        }
        if (read.values < static_cast<std::int64_t>(into.size()))
            into[static_cast<std::size_t>(read.values)] = value;
        ++read.values;
    }
    // getc gives EOF for a failed read as well as for the end; only ferror tells them apart.
    if (std::ferror(file)) {
        read.failure = HexFileRead::Failure::Read;
        read.error = errno != 0 ? errno : EIO;
    }
    return read;
}

HexFileRead ReadHexFile(const char *path, std::span<std::uint32_t> into)
{
    HexFileRead read;
    // Opened without waiting, so that a pipe with no writer cannot hold the
    // program; only a regular file is read.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        read.failure = HexFileRead::Failure::Open;
        read.error = errno;
        return read;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        read.failure = HexFileRead::Failure::Open;
        read.error = errno;
        close(fd);
        return read;
    }
    if (!S_ISREG(info.st_mode)) {
        read.failure = HexFileRead::Failure::NotRegular;
        read.error = S_ISDIR(info.st_mode) ? EISDIR : 0;
        close(fd);
        return read;
    }
    std::FILE *file = fdopen(fd, "r");
    // Until fdopen succeeds the descriptor must be closed here; afterwards fclose closes it with
    // the stream.
    if (file == nullptr) {
        read.failure = HexFileRead::Failure::Open;
        read.error = errno;
        close(fd);
        return read;
    }
    read = ReadHexStream(file, into);
    // Cleared so that a value found after fclose comes from the close. An earlier read failure is
    // kept in preference to a close failure.
    errno = 0;
    if (std::fclose(file) != 0 && read.failure == HexFileRead::Failure::None) {
        read.failure = HexFileRead::Failure::Close;
        read.error = errno != 0 ? errno : EIO;
    }
    return read;
}

std::string DescribeReadFailure(const HexFileRead &read)
{
    switch (read.failure) {
    case HexFileRead::Failure::None: return {};
    case HexFileRead::Failure::Open: return std::string("cannot open: ") + std::strerror(read.error);
    case HexFileRead::Failure::NotRegular:
        return std::string("cannot open: ") + (read.error != 0 ? std::strerror(read.error) : "not a regular file");
    case HexFileRead::Failure::Read: return std::string("read failed: ") + std::strerror(read.error);
    case HexFileRead::Failure::Close: return std::string("close failed: ") + std::strerror(read.error);
    }
    return {};
}

std::string DescribeStop(const HexFileRead &read)
{
    if (!read.stopped)
        return {};
    return "line " + std::to_string(read.line) + ", column " + std::to_string(read.column) + ": \"" + read.token +
           "\" is not a hexadecimal number";
}
