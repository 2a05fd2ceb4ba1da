// DeviceChecks.cpp: a device's sysfs files looked at before the card is
// touched, and the probe's steps made of them.
#include "platform/machine/DeviceChecks.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/machine/CardLock.h"
#include "platform/machine/RegularFile.h"
#include "platform/registers/BridgeRegisters.h"
#include "platform/registers/MasterRegisters.h"

namespace bench {

namespace {

// BAR N's register in configuration space, and the address bits of a
// memory BAR.
constexpr std::uint32_t BarRegister(std::uint32_t bar) { return 0x10 + 4 * bar; }
// The low four bits of a memory BAR are flags, not address: 0xF7D00008 masks to 0xF7D00000.
constexpr std::uint32_t kMemoryBarAddress = 0xFFFFFFF0;

// The resource and rights steps walk these two BARs, the same two that KeepMapBars leaves in the
// table.
constexpr std::uint32_t kMapBars[] = {regs::bridge::kBar, regs::master::kBar};

std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// A passed step carries no advice: its last field, the fix, stays empty.
ProbeStep Passed(const char *name, std::string found) { return {name, PLX_PROBE_PASS, std::move(found), {}}; }

ProbeStep Judged(const char *name, std::uint32_t verdict, std::string found, std::string fix)
{
    return {name, verdict, std::move(found), std::move(fix)};
}

// The first line of a small sysfs attribute, "" when it cannot be read.
std::string Attribute(const std::string &path)
{
    const RegularFile file = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
    char text[64] = {};
    const ssize_t got = file.fd ? ::read(file.fd.Get(), text, sizeof text - 1) : -1;
    if (got <= 0)
        return {};
    std::string value(text, std::size_t(got));
    value = value.substr(0, value.find('\n'));
    for (char &c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return value;
}

ProbeStep DriverStep(const ProbedDevice &device)
{
    const std::string driver = BoundDriver(device.folder);
    if (driver.empty()) {
        // The kernel shows "(null)" when no override is set: any driver that
        // matches the IDs (a module loaded later, a new_id write) may then
        // bind while the card is driven from here.
        const std::string override = Attribute(device.folder + "/driver_override");
        if (override == "(null)")
            return Judged("driver", PLX_PROBE_WARN,
                          "no kernel driver is bound to it, but none is kept off it: driver_override is not set",
                          "keep drivers off it until the next boot: echo none | sudo tee /sys/bus/pci/devices/" +
                              device.address + "/driver_override (docs/real-card.md)");
        return Passed("driver", override.empty() ? "no kernel driver is bound to it"
                                                 : "no kernel driver is bound to it; driver_override is " + override);
    }
    return Judged("driver", PLX_PROBE_FAIL,
                  "the kernel driver \"" + driver + "\" is bound to it: the card is never opened while it is",
                  "release it: echo " + device.address + " | sudo tee /sys/bus/pci/drivers/" + driver +
                      "/unbind, or keep drivers off it: echo none | sudo tee /sys/bus/pci/devices/" +
                      device.address + "/driver_override (docs/real-card.md)");
}

// The word in brackets of securityfs's lockdown file: "[none] integrity
// confidentiality".
ProbeStep LockdownStep(const ProbedDevice &device)
{
    const std::string folder = device.root + "/kernel/security";
    const std::string path = folder + "/lockdown";
    const RegularFile file = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
    char text[128] = {};
    // One byte less than the buffer is read, so the zeroed array stays terminated for strchr. A
    // failed open counts as a failed read, and an empty file is treated the same way.
    const ssize_t got = file.fd ? ::read(file.fd.Get(), text, sizeof text - 1) : -1;
    if (got <= 0) {
        // A mounted securityfs without the file: a kernel without lockdown.
        std::error_code failure;
        // A missing file alone proves nothing, since the folder is also there, but empty, when
        // securityfs is not mounted. is_empty returns false on an error too, so failure must be
        // tested after it.
        if (file.error == ENOENT && !std::filesystem::is_empty(folder, failure) && !failure)
            return Passed("lockdown", "this kernel has no lockdown (" + path + " is absent)");
        return Judged("lockdown", PLX_PROBE_WARN, path + " cannot be read: whether the kernel is in lockdown is not known",
                      "mount securityfs (sudo mount -t securityfs securityfs /sys/kernel/security) and probe again");
    }
    // From "none [integrity] confidentiality" this takes "integrity". A missing bracket leaves
    // mode empty, which ends in a warning below, not in a pass.
    const char *open = std::strchr(text, '[');
    const char *close = open != nullptr ? std::strchr(open, ']') : nullptr;
    const std::string mode = close != nullptr ? std::string(open + 1, close) : std::string();
    if (mode == "none")
        return Passed("lockdown", "none: user space may map PCI regions");
    if (mode.empty())
        return Judged("lockdown", PLX_PROBE_WARN, path + " names no mode", "cat " + path + " and compare with docs/real-card.md");
    return Judged("lockdown", PLX_PROBE_FAIL,
                  mode + ": the kernel refuses every mapping of a PCI region and every configuration write from "
                         "user space, to root too",
                  "lockdown cannot be lifted from a running system: turn Secure Boot off in the firmware setup (or "
                  "the shim's validation with mokutil --disable-validation), then boot again (docs/real-card.md)");
}

// Besides its verdict, this step fills bars and unsafe for the rights and command steps. An early
// return leaves unsafe as it came in, and after KeepMapBars a BAR that fell short is empty in
// bars. Only the first note is reported.
ProbeStep ResourceStep(const ProbedDevice &device, BarTable &bars, std::string &unsafe)
{
    std::string error;
    if (!ReadBarTable(device.folder + "/resource", bars, error))
        return Judged("resource", PLX_PROBE_FAIL, error, "the kernel writes this file for every PCI device: look at " +
                                                             device.folder);
    std::vector<std::string> notes;
    KeepMapBars(bars, notes);
    if (!notes.empty())
        return Judged("resource", PLX_PROBE_FAIL, notes.front(),
                      "the card's EEPROM sets the regions' sizes: it needs reprogramming (docs/real-card.md)");
    // Reached only when both BARs of the map are present, of memory type and large enough, so the
    // loop below finds a start and a size for each.
    unsafe = UnsafeToDecode(bars, device.readConfig);
    std::string found;
    for (const std::uint32_t bar : kMapBars)
        found += (found.empty() ? "" : ", ") + std::string("BAR") + std::to_string(bar) + " " + Hex(bars[bar].start) +
                 " " + Hex(bars[bar].size) + " bytes";
    if (!unsafe.empty())
        return Judged("resource", PLX_PROBE_FAIL, found + ": " + unsafe,
                      "the firmware and the kernel left the BAR without an address: enable the slot's resources in "
                      "the firmware setup or boot with pci=realloc; lspci -vv then shows its Region (docs/real-card.md)");
    return Passed("resource", found + ": memory, assigned, as configuration space holds them");
}

// "-rw-rw---- 0:998"
std::string Rights(const struct stat &info)
{
    std::string mode = "-rwxrwxrwx";
    // Starts from full rights and strikes out letters, from the owner's read bit (0400) down to
    // the others' execute bit (0001). Mode 0660 leaves "-rw-rw----".
    for (int bit = 0; bit < 9; ++bit)
        if ((info.st_mode & (1u << (8 - bit))) == 0)
            mode[std::size_t(bit) + 1] = '-';
    return mode + " " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
}

ProbeStep RightsStep(const ProbedDevice &device, const BarTable &bars)
{
    std::string found;
    std::string refused;
    for (const std::uint32_t bar : kMapBars) {
        // KeepMapBars emptied this BAR and the resource step has reported it; naming its file here
        // would repeat the failure.
        if (bars[bar].size == 0)
            continue;
        const std::string name = "resource" + std::to_string(bar);
        const std::string path = device.folder + "/" + name;
        struct stat info {};
        // lstat does not follow a symbolic link, so a link in place of the resource file is
        // refused as no regular file.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            refused += (refused.empty() ? "" : ", ") + name + (errno == ENOENT ? " is missing" : " is no regular file");
            continue;
        }
        found += (found.empty() ? "" : ", ") + name + " " + Rights(info);
        // AT_EACCESS asks for the effective user and group, which an open would be judged by;
        // without it faccessat checks the real ones. The file is already listed in found, but the
        // verdict depends on refused.
        if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
            refused += (refused.empty() ? "" : ", ") + name + " " + Rights(info) + " cannot be opened for reading and writing";
    }
    // Both texts are empty only when the loop skipped both BARs. Without this case the step would
    // pass with nothing checked.
    if (found.empty() && refused.empty())
        return Judged("rights", PLX_PROBE_FAIL, "no BAR of the map to check", "see the resource step");
    if (!refused.empty())
        return Judged("rights", PLX_PROBE_FAIL, refused + " by this process (uid " + std::to_string(::geteuid()) + ")",
                      RightsAdvice());
    return Passed("rights", found + ": this process may map them");
}

// The cases go from settled to doubtful: decoding already on passes, then come no BAR left, BARs
// that must not be decoded, and a config file this process cannot write. What remains is a
// warning, since the open can turn decoding on. The step itself only reads.
ProbeStep CommandStep(const ProbedDevice &device, const BarTable &bars, const std::string &unsafe)
{
    std::uint32_t command = 0;
    if (!device.readConfig(kCommandRegister, command))
        return Judged("command", PLX_PROBE_FAIL, device.folder + "/config: the Command register cannot be read",
                      "run as root, or check the device's config file");
    char value[8];
    // The register read gives 32 bits, of which the Command register is the low 16: 0x02100006
    // prints as 0x0006. With its terminator that takes 7 of the 8 bytes.
    std::snprintf(value, sizeof value, "0x%04X", unsigned(command & 0xFFFF));
    if ((command & kCommandMemory) != 0)
        return Passed("command", std::string(value) + ": memory decoding on (Mem+)");
    bool wanted = false;
    // One BAR with a size is enough to make decoding worth turning on.
    for (const BarRegion &bar : bars)
        wanted = wanted || bar.size != 0;
    if (!wanted)
        return Judged("command", PLX_PROBE_FAIL, std::string(value) + ": memory decoding off (Mem-)", "see the resource step");
    if (!unsafe.empty())
        return Judged("command", PLX_PROBE_FAIL, std::string(value) + ": memory decoding off (Mem-) and not safe to turn on: " + unsafe,
                      "the BARs need addresses first (see the resource step, docs/real-card.md)");
    const std::string config = device.folder + "/config";
    if (::faccessat(AT_FDCWD, config.c_str(), W_OK, AT_EACCESS) != 0)
        return Judged("command", PLX_PROBE_FAIL,
                      std::string(value) + ": memory decoding off (Mem-), and this process may not write config to turn it on",
                      "open the card once as root (sudo mastertest-cli probe), which turns decoding on");
    return Judged("command", PLX_PROBE_WARN, std::string(value) + ": memory decoding off (Mem-); the open turns it on",
                  "nothing to do: no driver enabled the card, and its BARs are assigned");
}

// Runtime power management: a driverless function left at "auto" may be
// put in D3hot, where its registers read all ones.
ProbeStep PowerStep(const ProbedDevice &device)
{
    const std::string control = Attribute(device.folder + "/power/control");
    const std::string state = Attribute(device.folder + "/power/runtime_status");
    if (control.empty())
        return Passed("power", "no power/control file: no runtime power management for it");
    const std::string found = "power/control " + control + ", power/runtime_status " + (state.empty() ? "not shown" : state);
    if (control == "auto")
        return Judged("power", PLX_PROBE_WARN,
                      found + ": auto lets the kernel suspend the driverless card (D3hot), where its registers read "
                              "all ones",
                      "echo on | sudo tee /sys/bus/pci/devices/" + device.address +
                          "/power/control (the udev rule 70-mastertest-9030.rules holds it at on)");
    return Passed("power", found);
}

// Who holds the card (from /proc/locks): an open waits for it (--wait) or
// is refused.
ProbeStep LockStep(const ProbedDevice &device)
{
    const std::string holder = FlockHolder(device.folder + "/config");
    if (holder.empty())
        return Passed("lock", "no process holds the card");
    return Judged("lock", PLX_PROBE_WARN, "the card is held by " + holder + ": an open is refused until it ends",
                  "end that program, or give the tool --wait SECONDS");
}

} // namespace

// Takes the last part of the device's `driver` link: "../../../bus/pci/drivers/vfio-pci" gives
// "vfio-pci". Without a driver the link does not exist, readlink fails and the result is empty.
std::string BoundDriver(const std::string &folder)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink((folder + "/driver").c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    // readlink does not terminate what it writes, so the string is built from the returned length.
    const std::string link(target, std::size_t(length));
    const std::string name = link.substr(link.find_last_of('/') + 1);
    // A link ending in a slash has no last part; the whole link is returned then, because an empty
    // result would mean that no driver is bound. Without any slash, npos + 1 is 0 and the name is
    // the whole link.
    return name.empty() ? link : name;
}

// Reduces the table to the two BARs the map uses and adds one note for each that cannot serve. An
// emptied entry has size 0, which UnsafeToDecode and the later steps take as absent.
void KeepMapBars(BarTable &bars, std::vector<std::string> &notes)
{
    struct Needed {
        std::uint32_t bar;
        std::uint64_t bytes;
        const char *holds;
    };
    static constexpr Needed kNeeded[] = {
        {regs::bridge::kBar, regs::bridge::kBarSize, "the bridge's registers: the card cannot be reset"},
        {regs::master::kBar, regs::master::kBarSize, "the four masters: its masters are refused"},
    };
    for (std::uint32_t bar = 0; bar < kBarCount; ++bar)
        if (bar != regs::bridge::kBar && bar != regs::master::kBar)
            bars[bar] = {};
    for (const Needed &needed : kNeeded) {
        BarRegion &region = bars[needed.bar];
        // A region larger than needed is accepted; an I/O region is not, whatever its size.
        if (region.size >= needed.bytes && !region.io)
            continue;
        const std::string name = "BAR" + std::to_string(needed.bar);
        // Absence is tested first, so that a BAR of size 0 is not reported as merely too small.
        if (region.size == 0)
            notes.push_back("the card has no " + name + ", which holds " + needed.holds);
        else if (region.io)
            notes.push_back(name + " is an I/O BAR, not the memory BAR that holds " + needed.holds);
        else
            notes.push_back(name + " holds " + Hex(region.size) + " bytes, fewer than the " + Hex(needed.bytes) +
                            " of " + needed.holds);
        // Emptied only now, because the note above still needs the region's size.
        region = {};
    }
}

// Returns the first reason found against turning memory decoding on, or an empty string. Call it
// after KeepMapBars: the comparison masks each register as a memory BAR, which would not suit an
// I/O BAR.
std::string UnsafeToDecode(const BarTable &bars, const ConfigReader &read)
{
    for (std::uint32_t index = 0; index < kBarCount; ++index) {
        const BarRegion &bar = bars[index];
        if (bar.size == 0)
            continue;
        const std::string name = "BAR" + std::to_string(index);
        if (!bar.assigned)
            return name + " was given no address (resource says so)";
        std::uint32_t assigned = 0;
        if (!read(BarRegister(index), assigned))
            return name + "'s register in configuration space cannot be read";
        // The kernel's address must match what the card itself holds. The second test refuses
        // addresses above 4 GiB, which one 32-bit register cannot hold: 0x1F7D00000 has the low
        // half 0xF7D00000 and would otherwise match a register holding just that.
        if ((assigned & kMemoryBarAddress) != (bar.start & 0xFFFFFFFFu) || bar.start > 0xFFFFFFFFu)
            return name + " is at " + Hex(bar.start) + " in resource but " + Hex(assigned & kMemoryBarAddress) +
                   " in configuration space";
    }
    return {};
}

void ProbeDevice(const ProbedDevice &device, ProbeSteps &steps)
{
    steps.push_back(DriverStep(device));
    steps.push_back(LockdownStep(device));
    BarTable bars{};
    std::string unsafe;
    steps.push_back(ResourceStep(device, bars, unsafe));
    steps.push_back(RightsStep(device, bars));
    steps.push_back(CommandStep(device, bars, unsafe));
    steps.push_back(PowerStep(device));
    steps.push_back(LockStep(device));
}

} // namespace bench
