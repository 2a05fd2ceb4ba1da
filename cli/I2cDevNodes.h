// I2cDevNodes.h: the numbers of /dev/i2c-N: which are taken (by a kernel
// adapter, a device node or another user-space device), the first free
// ones, and the rights given to a node this process serves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// The highest bus number served (i2c-dev's minors go further; the kernel
// numbers its own adapters from 0 up).
constexpr std::uint32_t kMaxI2cBusNumber = 65535;

// Whether bus `number` is in use under `root` ("" for the machine): an
// adapter in /sys/class/i2c-adapter or /sys/bus/i2c/devices, an i2c-dev or
// CUSE device of that name, or a node /dev/i2c-N or /dev/i2c/N.
bool I2cBusNumberTaken(const std::string &root, std::uint32_t number);

// The first number from which `count` numbers in a row are free, or none.
std::optional<std::uint32_t> FirstFreeI2cBus(const std::string &root, std::uint32_t count);

// The group the package makes for the card's users.
constexpr const char *kI2cDevGroup = "mastertest";

// Gives the character device at `path` (checked to be one, and the one
// /sys/class/cuse/NAME/dev names when that file exists) mode 0660 and group
// `group`, or 0600 root's when the group does not exist. Returns "" and
// what it did in `said`, or what went wrong.
std::string GiveNodeRights(const std::string &root, const std::string &name, const char *group, std::string &said);

} // namespace cli
