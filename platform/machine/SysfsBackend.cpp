// SysfsBackend.cpp: this machine's PCI bus through libpci's Linux sysfs
// method on ROOT/bus/pci (function 0 of domain 0), and the registers of an
// opened PLX 9030 card through its resource files. A position without a
// device reads all ones, as on the bus. Every file of a device is opened
// without following a symbolic link, and a device folder that leads out of
// ROOT is left out, so that a tree cannot send a write elsewhere.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "devices/DalvoCard.h"
#include "platform/registers/BridgeRegisters.h"
#include "platform/card/Notice.h"
#include "platform/machine/MachineBackends.h"
#include "platform/machine/CardLock.h"
#include "platform/machine/DeviceChecks.h"
#include "platform/machine/PciBusBackend.h"
#include "platform/machine/RegularFile.h"
#include "platform/machine/ResourceWindow.h"

namespace bench {

namespace {

constexpr std::uint32_t kPlx9030Ids = std::uint32_t(DALVO_PLX9030_DEVICE_ID) << 16 | DALVO_PLX_VENDOR_ID;

// The canonical form of `path`, or "" when it does not resolve.
std::string Resolved(const std::string &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

class SysfsBackend final : public PciBusBackend {
public:
    SysfsBackend(std::string root, std::unique_ptr<PciAccess> pci)
        : PciBusBackend(std::move(pci)), m_root(std::move(root)), m_resolvedRoot(Resolved(m_root))
    {
    }

protected:
    PlxStatus ReadConfig(std::uint32_t bus, std::uint32_t slot, pci_dev *, std::uint32_t offset,
                         std::uint32_t &value) override
    {
        const int fd = ConfigFile(bus, slot);
        if (fd < 0)
            return PLX_STATUS_IO_ERROR;
        std::uint8_t bytes[4];
        // Beyond what the file gives (64 bytes to an unprivileged reader)
        // the read comes back short.
        const ssize_t got = ::pread(fd, bytes, sizeof bytes, off_t(offset));
        if (got < 0 && errno == ENODEV)
            return Gone(bus, slot, "its configuration space no longer answers");
        if (got != ssize_t(sizeof bytes))
            return PLX_STATUS_IO_ERROR;
        value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                std::uint32_t(bytes[3]) << 24;
        // A listed device whose IDs read all ones has left the bus.
        if (offset == 0 && value == regs::kAllOnes)
            return Gone(bus, slot, "its IDs read all ones");
        return PLX_STATUS_OK;
    }

    // Only a PLX 9030 card has the register map: nothing of any other device
    // is opened, locked or mapped.
    PlxStatus Prepare(Card &card) override
    {
        if ((card.deviceId << 16 | card.vendorId) != kPlx9030Ids)
            return PLX_STATUS_OK;
        const std::string folder = DeviceFolder(card.bus, card.slot);
        if (const std::string driver = BoundDriver(folder); !driver.empty()) {
            card.Refuse(card.Name() + ": the kernel driver \"" + driver +
                          "\" is bound to it, so it is not opened (a reset would cut the driver's local bus); "
                          "release it with: echo " + Address(card.bus, card.slot) + " > /sys/bus/pci/drivers/" +
                          driver + "/unbind (docs/real-card.md)");
            return PLX_STATUS_IN_USE;
        }
        CardLock &lock = m_locks[(card.bus << 8) | card.slot];
        if (!lock.Holds()) {
            std::string why;
            switch (lock.Take(folder + "/config", why)) {
            case CardLock::Outcome::Taken:
                break;
            case CardLock::Outcome::Held:
                card.Refuse("card " + card.Position() + " is in use by " + why);
                return PLX_STATUS_IN_USE;
            case CardLock::Outcome::Failed:
                card.Refuse(card.Name() + ": " + why + "; the card cannot be held for this process");
                return PLX_STATUS_OPEN_FAILED;
            }
        }
        card.window.reset();
        card.refusedBars = 0;
        card.barRefusal = {};
        card.refusal.clear();
        card.bridgeChecked = false;
        card.gone = false;
        card.taken = false;
        card.presenceAskedAt = 0;
        return ReachRegisters(card, folder);
    }

    void Probe(std::uint32_t bus, std::uint32_t slot, ProbeSteps &steps) override
    {
        const ProbedDevice device{m_root, DeviceFolder(bus, slot), Address(bus, slot),
                                  [this, bus, slot](std::uint32_t offset, std::uint32_t &value) {
                                      return ReadConfig(bus, slot, nullptr, offset, value) == PLX_STATUS_OK;
                                  }};
        ProbeDevice(device, steps);
    }

    // Read-only: a 9030 with no driver bound, decoding on, its map's BARs
    // reachable by this process.
    std::unique_ptr<RegisterWindow> ProbeWindow(std::uint32_t bus, std::uint32_t slot, std::string &why) override
    {
        std::uint32_t ids = 0;
        if (ReadConfig(bus, slot, nullptr, 0, ids) != PLX_STATUS_OK || ids != kPlx9030Ids) {
            why = "no PLX 9030 answers there";
            return nullptr;
        }
        const std::string folder = DeviceFolder(bus, slot);
        if (!BoundDriver(folder).empty()) {
            why = "a kernel driver is bound to it: its registers are not looked at";
            return nullptr;
        }
        BarTable bars;
        if (!ReadBarTable(folder + "/resource", bars, why))
            return nullptr;
        std::vector<std::string> notes;
        KeepMapBars(bars, notes);
        std::uint32_t command = 0;
        if (ReadConfig(bus, slot, nullptr, kCommandRegister, command) != PLX_STATUS_OK ||
            (command & kCommandMemory) == 0) {
            why = "memory decoding is off (Mem-): the registers answer nothing until the open turns it on";
            return nullptr;
        }
        auto window = std::make_unique<ResourceWindow>(folder, bars, notes, true);
        if (!window->ReachesAny()) {
            why = notes.empty() ? "no BAR of the map could be mapped" : notes.front();
            return nullptr;
        }
        return window;
    }

private:
    // "0000:BB:SS.0"
    static std::string Address(std::uint32_t bus, std::uint32_t slot)
    {
        char name[16];
        std::snprintf(name, sizeof name, "0000:%02x:%02x.0", unsigned(bus), unsigned(slot));
        return name;
    }

    std::string DeviceFolder(std::uint32_t bus, std::uint32_t slot) const
    {
        return m_root + "/bus/pci/devices/" + Address(bus, slot);
    }

    // The device's config file, opened once: -1 when it cannot be used
    // (told once). libpci opens a config file with a plain open(), which
    // would wait for a FIFO's writer and follow a link: the backend reads
    // configuration space through its own descriptor instead.
    int ConfigFile(std::uint32_t bus, std::uint32_t slot)
    {
        const auto [known, added] = m_configFiles.try_emplace((bus << 8) | slot);
        if (!added)
            return known->second.Get();
        const std::string folder = DeviceFolder(bus, slot);
        const std::string resolved = Resolved(folder);
        const std::string inside = m_resolvedRoot == "/" ? "/" : m_resolvedRoot + "/";
        if (resolved.empty() || !resolved.starts_with(inside)) {
            Tell(folder + " leads to " + (resolved.empty() ? "nothing" : "\"" + resolved + "\"") + ", outside " +
                 m_root + "; the device is left out");
            return -1;
        }
        const std::string path = folder + "/config";
        RegularFile file = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
        if (!file.fd)
            Tell(path + ": " + file.Failure() + "; the device is left out");
        known->second = std::move(file.fd);
        return known->second.Get();
    }

    PlxStatus Gone(std::uint32_t bus, std::uint32_t slot, const char *why)
    {
        if (Card *card = Find(bus, slot); card != nullptr && card->opened) {
            card->gone = true;
            card->TellOnce(card->Name() + ": the card no longer answers (" + std::string(why) +
                           "); its calls report CARD_GONE until it is opened again");
        }
        return PLX_STATUS_CARD_GONE;
    }

    // Checks the card's BARs against the register map, turns memory
    // decoding on where it is off and safe to, and maps what can be mapped;
    // each BAR that cannot be reached is told once, with the reason. Fails
    // the open only when decoding is off and turning it on is not safe.
    PlxStatus ReachRegisters(Card &card, const std::string &folder)
    {
        std::vector<std::string> notes;
        BarTable bars;
        std::string error;
        std::uint32_t ids = 0;
        if (ReadConfig(card.bus, card.slot, nullptr, 0, ids) == PLX_STATUS_CARD_GONE) {
            card.TellOnce(card.Name() + ": its configuration space no longer answers: the device was removed; it is "
                                        "not opened");
            return PLX_STATUS_CARD_GONE;
        }
        if (!ReadBarTable(folder + "/resource", bars, error)) {
            card.TellOnce(card.Name() + ": " + error + "; its registers cannot be reached");
            return PLX_STATUS_OK;
        }
        // Only the map's two memory BARs are ever reached; one the card has
        // but that does not suit the map is refused for its setup.
        const BarTable found = bars;
        KeepMapBars(bars, notes);
        for (std::uint32_t bar = 0; bar < kBarCount; ++bar)
            if (found[bar].size != 0 && bars[bar].size == 0)
                card.barRefusal[bar] = PLX_STATUS_BAD_SETUP;
        std::string unsafe;
        const PlxStatus decoding = EnableDecoding(card, folder + "/config", bars, notes, unsafe);
        if (decoding != PLX_STATUS_OK) {
            card.Refuse(card.Name() + ": memory decoding is off and is left off: " + unsafe +
                          "; the card is not opened (docs/real-card.md)");
            return decoding;
        }
        auto window = std::make_unique<ResourceWindow>(folder, bars, notes);
        if (window->FoundGone()) {
            card.TellOnce(card.Name() + ": its files answer ENODEV: the kernel removed the device; it is not opened");
            return PLX_STATUS_CARD_GONE;
        }
        for (const std::string &note : notes)
            card.Refuse(card.Name() + ": " + note);
        for (std::uint32_t bar = 0; bar < kBarCount; ++bar)
            if (const PlxStatus refused = window->Refused(bar); refused != 0)
                card.barRefusal[bar] = refused;
        if (window->ReachesAny())
            card.window = std::move(window);
        return PLX_STATUS_OK;
    }

    // Sets the Command register's memory decoding bit when it is off (a
    // card no driver enabled) and the BARs to be reached have the addresses
    // the kernel gave them in configuration space too. Otherwise decoding
    // would open the card's registers at addresses nobody assigned: the
    // reason goes to `unsafe` and the open fails.
    PlxStatus EnableDecoding(Card &card, const std::string &config, const BarTable &bars,
                             std::vector<std::string> &notes, std::string &unsafe)
    {
        bool wanted = false;
        for (const BarRegion &bar : bars)
            wanted = wanted || bar.size != 0;
        std::uint32_t command = 0;
        if (!wanted)
            return PLX_STATUS_OK;
        if (ReadConfig(card.bus, card.slot, nullptr, kCommandRegister, command) != PLX_STATUS_OK) {
            notes.push_back(config + ": the Command register cannot be read; decoding is left as it is");
            return PLX_STATUS_OK;
        }
        if ((command & kCommandMemory) != 0)
            return PLX_STATUS_OK;
        unsafe = UnsafeToDecode(bars, [&](std::uint32_t offset, std::uint32_t &value) {
            return ReadConfig(card.bus, card.slot, nullptr, offset, value) == PLX_STATUS_OK;
        });
        if (!unsafe.empty())
            return PLX_STATUS_OPEN_FAILED;
        const std::uint16_t enabled = std::uint16_t(command | kCommandMemory);
        const std::uint8_t bytes[2] = {std::uint8_t(enabled & 0xFF), std::uint8_t(enabled >> 8)};
        const RegularFile file = OpenRegularFile(config, O_RDWR | O_NOFOLLOW);
        if (file.fd && ::pwrite(file.fd.Get(), bytes, sizeof bytes, kCommandRegister) == ssize_t(sizeof bytes))
            return PLX_STATUS_OK;
        const int error = file.fd ? errno : file.error;
        std::string reason = error != 0 ? std::strerror(error) : file.Failure();
        if (error == EACCES || error == EPERM)
            reason += "; " + RightsAdvice();
        notes.push_back("decoding is off and could not be turned on through " + config + ": " + reason);
        return PLX_STATUS_OK;
    }

    std::string m_root;
    std::string m_resolvedRoot;
    std::map<std::uint32_t, FileDescriptor> m_configFiles; // bus << 8 | slot; closed: not usable
    // Each 9030 card's lock, held from its first open for as long as the
    // backend lives.
    std::map<std::uint32_t, CardLock> m_locks;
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
