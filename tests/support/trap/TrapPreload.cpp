// TrapPreload.cpp: the trapped mapping for a program run as a child
// (LD_PRELOAD=libmastertest_trap_preload.so mastertest-cli ...): mmap and
// munmap are taken over, and each shared mapping of a fixture's resourceN
// file (a device folder holding a config file) is trapped and served by a
// register model of a simulated card, one for each device. BAR0's model
// starts from the bytes of the file (the fixture's bridge setup), so the
// open's checks judge what the fixture holds. Every other mapping is left
// as the kernel makes it.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/simcard/SimCard.h"
#include "platform/simcard/SimCardRegisters.h"
#include "tests/support/trap/TrappedMapping.h"

namespace {

struct Device {
    std::unique_ptr<bench::SimCard> card;
    std::unique_ptr<bench::SimCardRegisters> registers;
};

std::map<std::string, Device> &Devices()
{
    static auto *devices = new std::map<std::string, Device>; // never destroyed: mappings outlive exit handlers
    return *devices;
}

// Where BAR `bar` starts, from the device's resource file.
std::uint64_t BarStart(const std::string &folder, int bar)
{
    std::FILE *file = std::fopen((folder + "/resource").c_str(), "r");
    unsigned long long start = 0, end = 0, flags = 0;
    for (int line = 0; file != nullptr && line <= bar; ++line)
        if (std::fscanf(file, "%llx %llx %llx", &start, &end, &flags) != 3)
            start = 0;
    if (file != nullptr)
        std::fclose(file);
    return start;
}

void MaybeTrap(void *mapping, std::size_t length, int fd)
{
    char path[PATH_MAX];
    const ssize_t got = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    if (got <= 0)
        return;
    const std::string file(path, std::size_t(got));
    const std::size_t slash = file.rfind('/');
    const std::string name = file.substr(slash + 1);
    if (name.size() != 9 || !name.starts_with("resource") || name[8] < '0' || name[8] > '5')
        return;
    const std::string folder = file.substr(0, slash);
    unsigned domain = 0, bus = 0, slot = 0, function = 0;
    if (::access((folder + "/config").c_str(), F_OK) != 0 ||
        std::sscanf(folder.substr(folder.rfind('/') + 1).c_str(), "%x:%x:%x.%x", &domain, &bus, &slot, &function) != 4)
        return;
    Device &device = Devices()[folder];
    if (!device.card) {
        device.card = std::make_unique<bench::SimCard>(bus, slot, 0x10B5, 0x9030);
        device.registers = std::make_unique<bench::SimCardRegisters>(*device.card);
    }
    const int bar = name[8] - '0';
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t inPage = std::size_t(BarStart(folder, bar) % std::uint64_t(page));
    if (bar == 0) {
        std::uint32_t words[32] = {};
        const ssize_t read = ::pread(fd, words, sizeof words, off_t(inPage));
        for (ssize_t i = 0; i < read / 4; ++i)
            device.registers->Write32(0, std::uint32_t(4 * i), words[i]);
    }
    testsupport::TrapMapping(mapping, length, inPage, std::uint32_t(bar), *device.registers, ::dup(fd));
}

} // namespace

extern "C" {

void *mmap(void *address, std::size_t length, int protection, int flags, int fd, off_t offset)
{
    void *mapped = reinterpret_cast<void *>(::syscall(SYS_mmap, address, length, protection, flags, fd, offset));
    if (mapped != MAP_FAILED && fd >= 0 && (flags & MAP_SHARED) != 0) {
        const int saved = errno;
        MaybeTrap(mapped, length, fd);
        errno = saved;
    }
    return mapped;
}

void *mmap64(void *address, std::size_t length, int protection, int flags, int fd, off_t offset)
{
    return mmap(address, length, protection, flags, fd, offset);
}

int munmap(void *address, std::size_t length)
{
    testsupport::ReleaseTrapsIn(address, length);
    return int(::syscall(SYS_munmap, address, length));
}

} // extern "C"
