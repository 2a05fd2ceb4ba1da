// PciAccess.h: one libpci session over one of its access methods: Linux's
// sysfs tree, or a dump file in `lspci -xxx` text. It lists function 0 of
// every device in domain 0 and reads their configuration space.
// libpci ends the process on its own errors; here they come back as text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devices/PlxApi.h"

struct pci_access;
struct pci_dev;

namespace bench {

class PciAccess {
public:
    // libpci's "linux-sysfs" method on `busFolder` (ROOT/bus/pci). A tree
    // without a devices folder is a bus without devices.
    static std::unique_ptr<PciAccess> Sysfs(const std::string &busFolder, std::string &error);
    // libpci's "dump" method on `file`, which must be a regular file.
    static std::unique_ptr<PciAccess> Dump(const std::string &file, std::string &error);

    PciAccess(const PciAccess &) = delete;
    PciAccess &operator=(const PciAccess &) = delete;
    ~PciAccess();

    // Function 0 of domain 0 at bus/slot, or null: nothing there.
    pci_dev *Device(std::uint32_t bus, std::uint32_t slot) const;
    // Every PLX 9030 function the scan listed, any domain and function, in
    // address order.
    const std::vector<PlxPciAddress> &Plx9030Functions() const { return m_plx9030; }

    // false when the method could not read those bytes (beyond a dump's
    // lines). The sysfs backend reads and writes the configuration space
    // through its own files, opened without following a link.
    bool Read32(pci_dev *device, std::uint32_t offset, std::uint32_t &value);

private:
    explicit PciAccess(pci_access *access);
    // Lists the devices; false and libpci's error when the scan failed.
    bool Scan(std::string &error);
    bool ReadBytes(pci_dev *device, std::uint32_t offset, std::uint8_t *bytes, int count);

    pci_access *m_access;
    std::map<std::uint32_t, pci_dev *> m_devices; // bus << 8 | slot
    std::vector<PlxPciAddress> m_plx9030;
};

} // namespace bench
