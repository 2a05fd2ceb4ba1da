// SysfsBackend.cpp: this machine's PCI bus through libpci's Linux sysfs
// method on ROOT/bus/pci (function 0 of domain 0), and the registers of an
// opened PLX 9030 card through its resource files. A position without a
// device reads all ones, as on the bus.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/registers/BridgeRegisters.h"
#include "platform/registers/MasterRegisters.h"
#include "platform/card/Notice.h"
#include "platform/machine/MachineBackends.h"
#include "platform/machine/PciBusBackend.h"
#include "platform/machine/RegularFile.h"
#include "platform/machine/ResourceWindow.h"

namespace bench {

namespace {

constexpr std::uint32_t kPlx9030Ids = 0x903010B5; // device << 16 | vendor

// The configuration Command register and its decoding bits.
constexpr std::uint32_t kCommandRegister = 0x04;
constexpr std::uint16_t kCommandIo = 0x0001;
constexpr std::uint16_t kCommandMemory = 0x0002;

std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

class SysfsBackend final : public PciBusBackend {
public:
    SysfsBackend(std::string root, std::unique_ptr<PciAccess> pci)
        : PciBusBackend(std::move(pci)), m_root(std::move(root))
    {
    }

protected:
    // libpci opens a device's config file with a plain open(), which would
    // wait for a FIFO's writer: each file is checked once, without waiting,
    // and a device whose file is not a regular one is left out (told once).
    bool Readable(std::uint32_t bus, std::uint32_t slot) override
    {
        const auto [known, added] = m_configUsable.try_emplace((bus << 8) | slot, false);
        if (added) {
            const std::string path = DeviceFolder(bus, slot) + "/config";
            const RegularFile file = OpenRegularFile(path, O_RDONLY);
            known->second = bool(file.fd);
            if (!file.fd)
                Tell(path + ": " + file.Failure() + "; the device is left out");
        }
        return known->second;
    }

    // Only a PLX 9030 card has the register map: nothing of any other device
    // is opened or mapped.
    void FirstOpen(Card &card, pci_dev *device) override
    {
        if ((card.deviceId << 16 | card.vendorId) == kPlx9030Ids)
            ReachRegisters(card, device);
    }

private:
    std::string DeviceFolder(std::uint32_t bus, std::uint32_t slot) const
    {
        char name[40];
        std::snprintf(name, sizeof name, "/bus/pci/devices/0000:%02x:%02x.0", unsigned(bus), unsigned(slot));
        return m_root + name;
    }

    // Checks the card's BARs against the register map, turns decoding on
    // where it is off, and maps what can be mapped; each BAR that cannot be
    // reached is told once, with the reason.
    void ReachRegisters(Card &card, pci_dev *device)
    {
        const std::string folder = DeviceFolder(card.bus, card.slot);
        std::vector<std::string> notes;
        BarTable bars;
        std::string error;
        if (!ReadBarTable(folder + "/resource", bars, error)) {
            Tell(card.Name() + ": " + error + "; its registers cannot be reached");
            return;
        }
        Require(bars, regs::bridge::kBar, regs::bridge::kBarSize, "the bridge's registers: the card cannot be reset",
                notes);
        Require(bars, regs::master::kBar, regs::master::kBarSize, "the four masters: its masters are refused", notes);
        EnableDecoding(device, folder + "/config", bars, notes);
        auto window = std::make_unique<ResourceWindow>(folder, bars, notes);
        for (const std::string &note : notes)
            Tell(card.Name() + ": " + note);
        if (window->ReachesAny())
            card.window = std::move(window);
    }

    // A BAR smaller than what the map puts in it is not reached at all.
    static void Require(BarTable &bars, std::uint32_t bar, std::uint64_t bytes, const char *holds,
                        std::vector<std::string> &notes)
    {
        BarRegion &region = bars[bar];
        if (region.size >= bytes && !region.io)
            return;
        const std::string name = "BAR" + std::to_string(bar);
        if (region.size == 0)
            notes.push_back("the card has no " + name + ", which holds " + holds);
        else if (region.io)
            notes.push_back(name + " is an I/O BAR, not the memory BAR that holds " + holds);
        else
            notes.push_back(name + " holds " + Hex(region.size) + " bytes, fewer than the " + Hex(bytes) + " of " +
                            holds);
        region = {};
    }

    // Sets the Command register's memory and I/O decoding bits for the BARs
    // that will be reached, when they are off (a card no driver enabled).
    void EnableDecoding(pci_dev *device, const std::string &config, const BarTable &bars,
                        std::vector<std::string> &notes)
    {
        std::uint16_t wanted = 0;
        for (const BarRegion &bar : bars)
            if (bar.size != 0)
                wanted |= bar.io ? kCommandIo : kCommandMemory;
        std::uint16_t command = 0;
        if (!Pci().Read16(device, kCommandRegister, command)) {
            notes.push_back(config + ": the Command register cannot be read; decoding is left as it is");
            return;
        }
        if ((command & wanted) == wanted)
            return;
        if (Pci().Write16(device, kCommandRegister, std::uint16_t(command | wanted)))
            return;
        std::string reason = Pci().LastWarning();
        if (::access(config.c_str(), W_OK) != 0)
            reason = std::string(std::strerror(errno)) + "; " + RightsAdvice();
        notes.push_back("decoding is off and could not be turned on through " + config + ": " + reason);
    }

    std::string m_root;
    std::map<std::uint32_t, bool> m_configUsable; // bus << 8 | slot
};

} // namespace

std::unique_ptr<Backend> MakeSysfsBackend(std::optional<std::string_view> argument, std::string &error)
{
    std::string root = argument ? std::string(*argument) : std::string("/sys");
    if (root.empty()) {
        error = "\"sysfs:\" needs a folder after the colon (or write \"sysfs\" for /sys)";
        return nullptr;
    }
    if (root.find('\0') != std::string::npos) {
        error = "the folder of \"sysfs:\" holds a NUL character";
        return nullptr;
    }
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "no folder \"" + root + "\" for the sysfs bench";
        return nullptr;
    }
    auto pci = PciAccess::Sysfs(root + "/bus/pci", error);
    if (!pci)
        return nullptr;
    return std::make_unique<SysfsBackend>(std::move(root), std::move(pci));
}

} // namespace bench
