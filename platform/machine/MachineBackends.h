// MachineBackends.h: the backends that reach a real machine: its PCI bus
// through sysfs, or a dump of configuration spaces.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/card/Backend.h"

namespace bench {

// Null, with the reason in `error`, for a malformed argument.
std::unique_ptr<Backend> MakeSysfsBackend(std::optional<std::string_view> argument, std::string &error);
std::unique_ptr<Backend> MakeDumpBackend(std::optional<std::string_view> argument, std::string &error);

} // namespace bench
