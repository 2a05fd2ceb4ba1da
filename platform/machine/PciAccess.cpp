// PciAccess.cpp: the libpci session: method set-up, the scan, configuration
// reads and writes, with libpci's fatal errors turned into messages.
#include "platform/machine/PciAccess.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>

extern "C" {
#include <pci/pci.h>
}

#include "platform/machine/RegularFile.h"

namespace bench {

namespace {

// libpci reports a fatal error through a callback that must not return, and
// gives it no context. The guarded call below jumps back out of it; only
// libpci's C frames and the guard's own trivially destructible ones lie
// between the two. The libraries are called from one thread (PlxApi.h), so
// one escape and one message buffer serve.
std::jmp_buf *g_escape = nullptr;
char g_error[512];
char g_warning[512];

// libpci's callback type carries the attribute, so clang wants it in this
// spelling (the standard one is not part of the type).
PCI_NONRET void OnError(char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(g_error, sizeof g_error, format, arguments);
    va_end(arguments);
    std::longjmp(*g_escape, 1);
}

// Warnings are kept for the caller's own message instead of being printed
// with libpci's prefix.
void OnWarning(char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(g_warning, sizeof g_warning, format, arguments);
    va_end(arguments);
}

void OnDebug(char *, ...) {}

// Runs `call` (libpci calls only); false and libpci's message in `error`
// when libpci gave up on it.
template <typename Call> bool Guarded(Call call, std::string *error)
{
    std::jmp_buf escape;
    std::jmp_buf *const outer = g_escape;
    g_escape = &escape;
    if (setjmp(escape) != 0) {
        g_escape = outer;
        if (error != nullptr)
            *error = std::string("libpci: ") + g_error;
        return false;
    }
    call();
    g_escape = outer;
    return true;
}

pci_access *NewAccess(unsigned method)
{
    pci_access *access = pci_alloc();
    access->method = method;
    access->error = &OnError;
    access->warning = &OnWarning;
    access->debug = &OnDebug;
    return access;
}

} // namespace

std::unique_ptr<PciAccess> PciAccess::Sysfs(const std::string &busFolder, std::string &error)
{
    pci_access *access = NewAccess(PCI_ACCESS_SYS_BUS_PCI);
    std::unique_ptr<PciAccess> pci(new PciAccess(access, true));
    std::string path = busFolder;
    if (pci_set_param(access, const_cast<char *>("sysfs.path"), path.data()) != 0) {
        error = "libpci has no sysfs method";
        return nullptr;
    }
    if (!Guarded([&] { pci_init(access); }, &error))
        return nullptr;
    const std::string devices = busFolder + "/devices";
    std::error_code failure;
    if (!std::filesystem::is_directory(devices, failure))
        return pci;
    // libpci gives up on the first entry it cannot read as a device (and
    // leaves its folder open): such an entry is refused here first.
    for (const auto &entry : std::filesystem::directory_iterator(devices, failure)) {
        const std::string name = entry.path().filename().string();
        unsigned domain = 0, bus = 0, slot = 0;
        int function = 0;
        if (name[0] != '.' && std::sscanf(name.c_str(), "%x:%x:%x.%d", &domain, &bus, &slot, &function) < 4) {
            error = "\"" + entry.path().string() + "\" is not named as a PCI device (DOMAIN:BUS:SLOT.FUNCTION)";
            return nullptr;
        }
    }
    if (failure) {
        error = "\"" + devices + "\": " + failure.message();
        return nullptr;
    }
    if (!pci->Scan(error))
        return nullptr;
    return pci;
}

std::unique_ptr<PciAccess> PciAccess::Dump(const std::string &file, std::string &error)
{
    // libpci opens the dump with a plain fopen(), which would wait for a
    // FIFO's writer: the file is checked first.
    const RegularFile checked = OpenRegularFile(file, O_RDONLY);
    if (!checked.fd) {
        error = "\"" + file + "\": " + checked.Failure();
        return nullptr;
    }
    pci_access *access = NewAccess(PCI_ACCESS_DUMP);
    std::unique_ptr<PciAccess> pci(new PciAccess(access, false));
    std::string path = file;
    pci_set_param(access, const_cast<char *>("dump.name"), path.data());
    // The dump is read whole by pci_init.
    if (!Guarded([&] { pci_init(access); }, &error) || !pci->Scan(error)) {
        error = "\"" + file + "\": " + error;
        return nullptr;
    }
    return pci;
}

PciAccess::PciAccess(pci_access *access, bool writable) : m_access(access), m_writable(writable) {}

PciAccess::~PciAccess() { pci_cleanup(m_access); }

bool PciAccess::Scan(std::string &error)
{
    if (!Guarded([&] { pci_scan_bus(m_access); }, &error))
        return false;
    for (pci_dev *device = m_access->devices; device != nullptr; device = device->next)
        if (device->domain == 0 && device->func == 0)
            m_devices[std::uint32_t(device->bus) << 8 | device->dev] = device;
    return true;
}

pci_dev *PciAccess::Device(std::uint32_t bus, std::uint32_t slot) const
{
    const auto found = m_devices.find(bus << 8 | slot);
    return found != m_devices.end() ? found->second : nullptr;
}

bool PciAccess::ReadBytes(pci_dev *device, std::uint32_t offset, std::uint8_t *bytes, int count)
{
    g_warning[0] = '\0';
    int done = 0;
    return Guarded([&] { done = pci_read_block(device, int(offset), bytes, count); }, nullptr) && done;
}

bool PciAccess::Read32(pci_dev *device, std::uint32_t offset, std::uint32_t &value)
{
    std::uint8_t bytes[4];
    if (!ReadBytes(device, offset, bytes, 4))
        return false;
    value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
            std::uint32_t(bytes[3]) << 24;
    return true;
}

bool PciAccess::Read16(pci_dev *device, std::uint32_t offset, std::uint16_t &value)
{
    std::uint8_t bytes[2];
    if (!ReadBytes(device, offset, bytes, 2))
        return false;
    value = std::uint16_t(bytes[0] | bytes[1] << 8);
    return true;
}

bool PciAccess::Write16(pci_dev *device, std::uint32_t offset, std::uint16_t value)
{
    g_warning[0] = '\0';
    if (!m_writable)
        return false;
    u8 bytes[2] = {u8(value & 0xFF), u8(value >> 8)};
    int done = 0;
    return Guarded([&] { done = pci_write_block(device, int(offset), bytes, 2); }, nullptr) && done;
}

std::string PciAccess::LastWarning() const { return g_warning; }

} // namespace bench
