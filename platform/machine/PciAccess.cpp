// PciAccess.cpp: the libpci session: method set-up, the scan, configuration
// reads, with libpci's fatal errors turned into messages.
#include "platform/machine/PciAccess.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <tuple>
#include <unistd.h>

extern "C" {
#include <pci/pci.h>
}

#include "devices/DalvoCard.h"
#include "platform/machine/DumpText.h"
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

// libpci's warnings (a file it could not read during the scan) would be
// printed with its own prefix; the bench says what it refuses itself.
void OnWarning(char *, ...) {}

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

// The text of a dump file, which must be a regular one of at most
// kMaxDumpBytes (a machine's `lspci -xxxx` is far less).
constexpr long long kMaxDumpBytes = 16 << 20;

bool ReadDump(const std::string &file, std::string &text, std::string &error)
{
    const RegularFile checked = OpenRegularFile(file, O_RDONLY);
    if (!checked.fd) {
        error = checked.Failure();
        return false;
    }
    if (checked.size > kMaxDumpBytes) {
        error = "longer than a dump of configuration space can be";
        return false;
    }
    text.resize(std::size_t(checked.size));
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = ::read(checked.fd.Get(), text.data() + length, text.size() - length);
        if (got < 0) {
            error = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        length += std::size_t(got);
    }
    text.resize(length);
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
    std::unique_ptr<PciAccess> pci(new PciAccess(access));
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
    // FIFO's writer, and stores its bytes at offsets it does not bound: the
    // text is read here, checked, and handed to libpci as a private copy,
    // so that what libpci reads is what was checked.
    std::string text;
    if (!ReadDump(file, text, error) || !CheckDumpText(text, error)) {
        error = "\"" + file + "\": " + error;
        return nullptr;
    }
    const FileDescriptor copy(::memfd_create("mastertest-dump", MFD_CLOEXEC));
    if (!copy || ::write(copy.Get(), text.data(), text.size()) != ssize_t(text.size())) {
        error = "\"" + file + "\": cannot copy: " + std::strerror(errno);
        return nullptr;
    }
    pci_access *access = NewAccess(PCI_ACCESS_DUMP);
    std::unique_ptr<PciAccess> pci(new PciAccess(access));
    std::string path = "/proc/self/fd/" + std::to_string(copy.Get());
    pci_set_param(access, const_cast<char *>("dump.name"), path.data());
    // The dump is read whole by pci_init.
    if (!Guarded([&] { pci_init(access); }, &error) || !pci->Scan(error)) {
        error = "\"" + file + "\": " + error;
        return nullptr;
    }
    return pci;
}

PciAccess::PciAccess(pci_access *access) : m_access(access) {}

PciAccess::~PciAccess() { pci_cleanup(m_access); }

bool PciAccess::Scan(std::string &error)
{
    if (!Guarded([&] { pci_scan_bus(m_access); }, &error))
        return false;
    for (pci_dev *device = m_access->devices; device != nullptr; device = device->next) {
        if (device->domain == 0 && device->func == 0)
            m_devices[std::uint32_t(device->bus) << 8 | device->dev] = device;
        // The IDs come from the device's files, or its configuration space.
        if (Guarded([&] { pci_fill_info(device, PCI_FILL_IDENT); }, nullptr) && device->vendor_id == DALVO_PLX_VENDOR_ID &&
            device->device_id == DALVO_PLX9030_DEVICE_ID)
            m_plx9030.push_back({std::uint32_t(device->domain), device->bus, device->dev, device->func});
    }
    std::sort(m_plx9030.begin(), m_plx9030.end(), [](const PlxPciAddress &a, const PlxPciAddress &b) {
        return std::tie(a.domain, a.bus, a.slot, a.function) < std::tie(b.domain, b.bus, b.slot, b.function);
    });
    return true;
}

pci_dev *PciAccess::Device(std::uint32_t bus, std::uint32_t slot) const
{
    const auto found = m_devices.find(bus << 8 | slot);
    return found != m_devices.end() ? found->second : nullptr;
}

bool PciAccess::ReadBytes(pci_dev *device, std::uint32_t offset, std::uint8_t *bytes, int count)
{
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

} // namespace bench
