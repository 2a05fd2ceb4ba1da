// SysfsBackend.cpp: this machine's PCI configuration space through sysfs:
// ROOT/bus/pci/devices/0000:BB:SS.0/config (function 0 of domain 0).
// Reading the IDs from the config file gives exactly the register the
// console asks for; a position without a device reads all
// ones, as on the bus.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "Backend.h"

namespace bench {

namespace {

// Reads PCI registers from sysfs config files and keeps a Card for every position opened.
// ConfigRead opens the file, reads four bytes and lets Descriptor close it on every return path,
// so no file stays open between calls. Open uses that same read at offset 0 both to see whether a
// device is there and to get its IDs, then stores the Card in m_cards, where Find looks it up. The
// cards belong to the backend and live as long as it does.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

class SysfsBackend final : public Backend {
public:
    explicit SysfsBackend(std::string root) : m_root(std::move(root)) {}

    std::uint32_t ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset, PlxStatus &status) override
    {
        const Descriptor file(::open(DevicePath(bus, slot, "config").c_str(), O_RDONLY | O_CLOEXEC));
        if (file.Get() < 0) {
            // A missing path means an empty position; other failures, such as refused access, are
            // I/O errors, so that a device which cannot be read is not reported as absent.
            status = errno == ENOENT || errno == ENOTDIR ? PLX_STATUS_NO_DEVICE : PLX_STATUS_IO_ERROR;
            return 0xFFFFFFFF;
        }
        unsigned char bytes[4];
        if (::pread(file.Get(), bytes, sizeof bytes, off_t(offset)) != ssize_t(sizeof bytes)) {
            // Without privileges the kernel gives only the first 64 bytes.
            status = PLX_STATUS_IO_ERROR;
            return 0xFFFFFFFF;
        }
        status = PLX_STATUS_OK;
        // Configuration space is little-endian, so the bytes are joined by hand whatever the
        // host's order: B5 10 30 90 gives 0x903010B5.
        return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
               std::uint32_t(bytes[3]) << 24;
    }

    PlxStatus Open(std::uint32_t bus, std::uint32_t slot, Card *&opened) override
    {
        PlxStatus status = PLX_STATUS_OK;
        const std::uint32_t ids = ConfigRead(bus, slot, 0, status);
        if (status != PLX_STATUS_OK)
            return status;
        // Bus 2, slot 10 has the key 0x20A. A later Open finds the same entry, so pointers given
        // out earlier stay valid and the card keeps the IDs from its first open.
        auto &card = m_cards[(bus << 8) | slot];
        // The vendor ID is the low half of register 0 and the device ID the high half: 0x903010B5
        // splits into 0x10B5 and 0x9030.
        if (!card)
            card = std::make_unique<Card>(bus, slot, ids & 0xFFFF, ids >> 16, false);
        card->opened = true;
        opened = card.get();
        return PLX_STATUS_OK;
    }

    Card *Find(std::uint32_t bus, std::uint32_t slot) override
    {
        const auto found = m_cards.find((bus << 8) | slot);
        return found != m_cards.end() ? found->second.get() : nullptr;
    }

private:
    std::string DevicePath(std::uint32_t bus, std::uint32_t slot, const char *file) const
    {
        char name[48];
        std::snprintf(name, sizeof name, "/bus/pci/devices/0000:%02x:%02x.0/%s", unsigned(bus), unsigned(slot), file);
        return m_root + name;
    }

    std::string m_root;
    std::map<std::uint32_t, std::unique_ptr<Card>> m_cards;
};

} // namespace

std::unique_ptr<Backend> MakeSysfsBackend(std::optional<std::string_view> argument, std::string &error)
{
    // No argument means /sys, while an argument that is present but empty is an error.
    std::string root = argument ? std::string(*argument) : std::string("/sys");
    if (root.empty()) {
        error = "\"sysfs:\" needs a folder after the colon (or write \"sysfs\" for /sys)";
        return nullptr;
    }
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "no folder \"" + root + "\" for the sysfs bench";
        return nullptr;
    }
    return std::make_unique<SysfsBackend>(std::move(root));
}

} // namespace bench
