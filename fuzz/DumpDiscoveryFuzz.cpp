// DumpDiscoveryFuzz.cpp: fuzz target for dump files on the path the console
// takes: the text becomes a MASTERTEST_BENCH=dump:FILE bench, whose cards
// are then found by the console's scan (register 0 of every slot of buses
// 0-3), read register by register and opened. A text either makes a bench or
// says which line is wrong, and a bench answers every read with a value and
// a status of its own vocabulary; the sanitizers catch a write libpci makes
// outside its buffers.
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "devices/PlxApi.h"
#include "fuzz/FuzzCheck.h"
#include "platform/bench/Bench.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int fd = ::memfd_create("dump-fuzz", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "no memory file");
    FUZZ_CHECK(::write(fd, data, size) == ssize_t(size), "the dump was not written whole");
    const std::string error = bench::Configure("dump:/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    if (!error.empty()) {
        FUZZ_CHECK(error.find("libpci: ") != std::string::npos || error.find(": line ") != std::string::npos,
                   "refused without naming libpci or a line: %s", error.c_str());
        return 0;
    }
    for (std::uint32_t bus = 0; bus <= 3; ++bus) {
        for (std::uint32_t slot = 0; slot <= 0x1F; ++slot) {
            PlxStatus status = 0;
            const std::uint32_t ids = PlxPciConfigRegisterRead(bus, slot, 0, &status);
            FUZZ_CHECK(status == PLX_STATUS_OK || status == PLX_STATUS_NO_DEVICE || status == PLX_STATUS_IO_ERROR,
                       "register 0 of %u/%u: status 0x%X", bus, slot, status);
            FUZZ_CHECK(status == PLX_STATUS_OK || ids == 0xFFFFFFFF, "a failed read gave 0x%X", ids);
            if (status != PLX_STATUS_OK)
                continue;
            for (std::uint32_t offset = 4; offset < 256; offset += 4)
                PlxPciConfigRegisterRead(bus, slot, offset, &status);
            DeviceLocation location{0, 0, bus, slot, ""};
            PlxDeviceHandle handle = nullptr;
            FUZZ_CHECK(PlxPciDeviceOpen(&location, &handle) == PLX_STATUS_OK, "a listed card did not open");
            FUZZ_CHECK((location.deviceId << 16 | location.vendorId) == ids, "the open gave other IDs");
        }
    }
    return 0;
}
