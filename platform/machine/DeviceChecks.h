// DeviceChecks.h: what the sysfs backend looks at in a device's files
// before it touches the card, shared by its open and by the bring-up probe:
// a bound driver, the BARs the map needs, whether memory decoding may be
// turned on; and the probe's steps built from them (DeviceChecks.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/card/ProbeSteps.h"
#include "platform/machine/ResourceWindow.h"

namespace bench {

// The name of the kernel driver bound to the device in `folder`, or "".
std::string BoundDriver(const std::string &folder);

// Leaves in `bars` only the map's two memory BARs (the bridge's BAR0, the
// masters' BAR2), each only when it is a memory BAR at least as large as
// the map needs; a BAR dropped that way is said in `notes`.
void KeepMapBars(BarTable &bars, std::vector<std::string> &notes);

// Reads configuration doubleword `offset` of the device; false when it
// cannot be read.
using ConfigReader = std::function<bool(std::uint32_t offset, std::uint32_t &value)>;
// Why turning memory decoding on would open the card's registers at
// addresses nobody assigned: a BAR of `bars` without an address in
// `resource`, or at another address in configuration space. "" when it is
// safe.
std::string UnsafeToDecode(const BarTable &bars, const ConfigReader &read);

// The configuration Command register and its memory decoding bit. I/O
// decoding is never turned on: the map has no I/O BAR.
constexpr std::uint32_t kCommandRegister = 0x04;
constexpr std::uint16_t kCommandMemory = 0x0002;

// The device at `folder` (ROOT/bus/pci/devices/ADDRESS) under the tree
// `root` that is probed.
struct ProbedDevice {
    std::string root;
    std::string folder;
    std::string address; // "0000:01:03.0"
    ConfigReader readConfig;
};
// Adds the steps "driver" (and driver_override), "lockdown", "resource",
// "rights", "command", "power" (runtime power management) and "lock" (who
// holds the card) to `steps`. The kernel's lockdown is read from securityfs under the same
// tree: ROOT/kernel/security/lockdown (/sys/kernel/security/lockdown on a
// machine). Nothing is opened for writing.
void ProbeDevice(const ProbedDevice &device, ProbeSteps &steps);

} // namespace bench
