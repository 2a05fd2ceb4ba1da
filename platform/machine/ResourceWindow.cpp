// ResourceWindow.cpp: BARs of a real card reached through sysfs resource
// files.
#include "platform/machine/ResourceWindow.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <endian.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/machine/DeviceChecks.h"
#include "platform/machine/MappingGuard.h"

namespace bench {

namespace {

// The flag bit of a `resource` line for an I/O BAR (the kernel's
// IORESOURCE_IO).
constexpr std::uint64_t kResourceIo = 0x100;
// IORESOURCE_DISABLED and IORESOURCE_UNSET: a BAR the kernel left without
// an address.
constexpr std::uint64_t kResourceUnassigned = 0x10000000 | 0x20000000;

std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIX64, value);
    return text;
}

std::string Refusal(const std::string &path, int error)
{
    std::string text = path + ": " + std::strerror(error);
    if (error == EACCES || error == EPERM)
        text += "; " + RightsAdvice();
    // The kernel's lockdown refuses mappings of PCI regions with EPERM.
    if (error == EPERM)
        text += "; a kernel in lockdown refuses it to root too";
    return text;
}

// Why a file that OpenRegularFile refused cannot be used.
std::string OpenFailure(const std::string &path, const RegularFile &file)
{
    return file.error != 0 && file.error != ELOOP ? Refusal(path, file.error) : path + ": " + file.Failure();
}

// The register at `offset`, as one volatile 32-bit word. The port loops
// below take it into a local first: a store through it could otherwise be
// taken to change the window's own fields, which would be read again for
// every word.
volatile std::uint32_t *Register(volatile std::uint8_t *registers, std::uint32_t offset)
{
    return reinterpret_cast<volatile std::uint32_t *>(registers + offset);
}

} // namespace

std::string RightsAdvice()
{
    return "run the console as root, or install the udev rule 70-mastertest-9030.rules and join the group "
           "mastertest (docs/real-card.md)";
}

bool ParseBarTable(std::string_view text, BarTable &bars, std::string &error)
{
    bars = {};
    for (std::size_t index = 0; index < bars.size() && !text.empty(); ++index) {
        const std::size_t end = text.find('\n');
        const std::string line(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        unsigned long long start = 0, last = 0, flags = 0;
        int used = 0;
        if (line.find('\0') != std::string::npos ||
            std::sscanf(line.c_str(), "%llx %llx %llx%n", &start, &last, &flags, &used) != 3 ||
            std::size_t(used) != line.size()) {
            error = "malformed line " + std::to_string(index + 1);
            bars = {};
            return false;
        }
        BarRegion &bar = bars[index];
        bar.start = start;
        bar.size = last > start ? last - start + 1 : 0;
        bar.io = (flags & kResourceIo) != 0;
        bar.assigned = start != 0 && (flags & kResourceUnassigned) == 0;
    }
    return true;
}

bool ReadBarTable(const std::string &path, BarTable &bars, std::string &error)
{
    const RegularFile file = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
    if (!file.fd) {
        error = OpenFailure(path, file);
        return false;
    }
    // Seven lines of 57 characters for a device; a bridge has a few more.
    std::string text(4096, '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = ::read(file.fd.Get(), text.data() + length, text.size() - length);
        if (got < 0) {
            error = Refusal(path, errno);
            return false;
        }
        if (got == 0)
            break;
        length += std::size_t(got);
    }
    text.resize(length);
    if (!ParseBarTable(text, bars, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

ResourceWindow::ResourceWindow(const std::string &deviceFolder, const BarTable &bars, std::vector<std::string> &notes,
                               bool readOnly)
    : m_folder(deviceFolder), m_config(OpenRegularFile(deviceFolder + "/config", O_RDONLY | O_NOFOLLOW).fd),
      m_readOnly(readOnly)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    for (std::uint32_t index = 0; index < kBarCount; ++index) {
        const BarRegion &bar = bars[index];
        if (bar.size == 0)
            continue;
        const std::string path = deviceFolder + "/resource" + std::to_string(index);
        if (bar.size > 0xFFFFFFFFu) {
            notes.push_back(path + ": the BAR's " + Hex(bar.size) + " bytes are beyond the window's 32-bit offsets");
            continue;
        }
        RegularFile file = OpenRegularFile(path, (readOnly ? O_RDONLY : O_RDWR) | O_NOFOLLOW);
        if (!file.fd) {
            m_foundGone = m_foundGone || file.error == ENODEV;
            if (file.error == EACCES || file.error == EPERM)
                m_refused[index] = PLX_STATUS_NO_ACCESS;
            notes.push_back(OpenFailure(path, file));
            continue;
        }
        // The kernel maps whole pages from the one that holds the BAR's
        // start: a BAR smaller than a page (the bridge's 128 bytes) may
        // start inside it.
        const std::size_t inPage = bar.io ? 0 : std::size_t(bar.start % std::uint64_t(page));
        // A sysfs resource file gives the BAR's length and maps the page
        // around it; any other file (a fixture) faults beyond its end, so it
        // must hold the BAR from the start of its page.
        struct statfs where {};
        const bool attribute = ::fstatfs(file.fd.Get(), &where) == 0 && where.f_type == SYSFS_MAGIC;
        const std::uint64_t needed = attribute ? bar.size : inPage + bar.size;
        if (std::uint64_t(file.size) < needed) {
            notes.push_back(path + " holds " + Hex(std::uint64_t(file.size)) + " bytes, fewer than " +
                            (needed == bar.size ? "the BAR's " + Hex(needed)
                                                : "the " + Hex(needed) + " of the BAR from the start of its page"));
            continue;
        }
        Reached &reached = m_bars[index];
        if (bar.io) {
            reached.ioFile = std::move(file.fd);
            reached.size = std::uint32_t(bar.size);
            continue;
        }
        const std::size_t length = (inPage + std::size_t(bar.size) + std::size_t(page) - 1) / std::size_t(page) *
                                   std::size_t(page);
        void *mapping =
            ::mmap(nullptr, length, readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, file.fd.Get(), 0);
        if (mapping == MAP_FAILED) {
            m_foundGone = m_foundGone || errno == ENODEV;
            if (errno == EACCES || errno == EPERM)
                m_refused[index] = PLX_STATUS_NO_ACCESS;
            notes.push_back(Refusal(path, errno));
            continue;
        }
        reached.mapping = mapping;
        reached.mappingLength = length;
        reached.guard = GuardMapping(mapping, length);
        reached.gone = &MappingGoneFlag(reached.guard);
        reached.registers = static_cast<volatile std::uint8_t *>(mapping) + inPage;
        reached.size = std::uint32_t(bar.size);
    }
}

ResourceWindow::~ResourceWindow()
{
    for (Reached &reached : m_bars)
        if (reached.mapping != nullptr) {
            ReleaseMapping(reached.guard);
            ::munmap(reached.mapping, reached.mappingLength);
        }
}

PlxStatus ResourceWindow::Presence(std::string &why)
{
    if (m_config) {
        std::uint32_t ids = 0;
        const ssize_t got = ::pread(m_config.Get(), &ids, sizeof ids, 0);
        if (got < 0 && errno == ENODEV) {
            why = "its config answers ENODEV: the device was removed";
            return PLX_STATUS_CARD_GONE;
        }
        if (got == ssize_t(sizeof ids) && ids == 0xFFFFFFFFu) {
            why = "its IDs read all ones";
            return PLX_STATUS_CARD_GONE;
        }
    }
    struct stat info {};
    if (::stat(m_folder.c_str(), &info) != 0 && (errno == ENOENT || errno == ENODEV)) {
        why = m_folder + " is gone";
        return PLX_STATUS_CARD_GONE;
    }
    if (const std::string driver = BoundDriver(m_folder); !driver.empty()) {
        why = "the kernel driver \"" + driver + "\" was bound to it after it was opened (echo none > " + m_folder +
              "/driver_override keeps drivers off it)";
        return PLX_STATUS_IN_USE;
    }
    return PLX_STATUS_OK;
}

bool ResourceWindow::ReachesAny() const
{
    for (const Reached &reached : m_bars)
        if (reached.size != 0)
            return true;
    return false;
}

std::uint32_t ResourceWindow::BarSize(std::uint32_t bar) const { return bar < kBarCount ? m_bars[bar].size : 0; }

// A single register of a mapped BAR is reached here directly (a frame
// write makes three such accesses); everything else as a port access of one
// word.
PlxStatus ResourceWindow::Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value)
{
    if (Inside(bar, offset) && m_bars[bar].registers != nullptr) {
        value = le32toh(*Register(m_bars[bar].registers, offset));
        return m_bars[bar].gone->load(std::memory_order_relaxed) ? PLX_STATUS_CARD_GONE : PLX_STATUS_OK;
    }
    return ReadPort32(bar, offset, std::span<std::uint32_t>(&value, 1));
}

PlxStatus ResourceWindow::Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value)
{
    if (Inside(bar, offset) && m_bars[bar].registers != nullptr && !m_readOnly) {
        *Register(m_bars[bar].registers, offset) = htole32(value);
        return m_bars[bar].gone->load(std::memory_order_relaxed) ? PLX_STATUS_CARD_GONE : PLX_STATUS_OK;
    }
    return WritePort32(bar, offset, std::span<const std::uint32_t>(&value, 1));
}

PlxStatus ResourceWindow::ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words)
{
    if (!Inside(bar, offset)) {
        FillRefusedRead(words);
        return PLX_STATUS_INVALID_ARG;
    }
    const Reached &reached = m_bars[bar];
    if (reached.registers != nullptr) {
        volatile std::uint32_t *const port = Register(reached.registers, offset);
        for (std::uint32_t &word : words)
            word = le32toh(*port);
        return reached.gone->load(std::memory_order_relaxed) ? PLX_STATUS_CARD_GONE : PLX_STATUS_OK;
    }
    for (std::uint32_t &word : words) {
        std::uint32_t value = 0;
        if (::pread(reached.ioFile.Get(), &value, sizeof value, off_t(offset)) != ssize_t(sizeof value)) {
            FillRefusedRead(words);
            return errno == ENODEV ? PLX_STATUS_CARD_GONE : PLX_STATUS_IO_ERROR;
        }
        word = value;
    }
    return PLX_STATUS_OK;
}

PlxStatus ResourceWindow::WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words)
{
    if (!Inside(bar, offset))
        return PLX_STATUS_INVALID_ARG;
    if (m_readOnly)
        return PLX_STATUS_IO_ERROR;
    const Reached &reached = m_bars[bar];
    if (reached.registers != nullptr) {
        volatile std::uint32_t *const port = Register(reached.registers, offset);
        for (const std::uint32_t word : words)
            *port = htole32(word);
        return reached.gone->load(std::memory_order_relaxed) ? PLX_STATUS_CARD_GONE : PLX_STATUS_OK;
    }
    for (const std::uint32_t word : words)
        if (::pwrite(reached.ioFile.Get(), &word, sizeof word, off_t(offset)) != ssize_t(sizeof word))
            return errno == ENODEV ? PLX_STATUS_CARD_GONE : PLX_STATUS_IO_ERROR;
    return PLX_STATUS_OK;
}

} // namespace bench
