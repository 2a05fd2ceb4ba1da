// Backends.cpp: the table of backends and the choice of one by name.
#include "platform/bench/Backends.h"

#include <array>

#include "platform/machine/MachineBackends.h"
#include "platform/simcard/SimBackend.h"

namespace bench {

namespace {

// Turns a bench value such as "sim:0/0a" into a backend by splitting it at its first colon and
// handing the rest to the factory in the table row of that name. The help text is built from the
// same rows, so a form added to the table is both accepted and listed. The table and default are
// constants, and the caller owns the backend returned.
constexpr std::string_view kDefaultBench = "sim:0/0a";

constexpr std::array<BackendInfo, 3> kBackends{{
    {"sim", "sim:CARD,CARD,...",
     "simulated cards; CARD = BUS/SLOT[@VENDOR:DEVICE][!FAULT...][+ITEM...][+eeprom=FILE][+state=FILE], "
     "hexadecimal without 0x, bus 0-FF, slot 0-1F, IDs by default 10b5:9030; \"sim:\" alone: no card",
     &MakeSimBackend},
    {"sysfs", "sysfs[:ROOT]",
     "this machine's PCI bus through libpci, from ROOT/bus/pci/devices (ROOT by default /sys), and the "
     "registers of its PLX 9030 cards through their resource files",
     &MakeSysfsBackend},
    {"dump", "dump:FILE",
     "the PCI configuration space written in FILE as \"lspci -xxx\" writes it; no card registers",
     &MakeDumpBackend},
}};

} // namespace

std::span<const BackendInfo> Backends() { return kBackends; }

std::unique_ptr<Backend> MakeBackend(std::string_view value, std::string &error, bool *fileRefused)
{
    if (fileRefused != nullptr)
        *fileRefused = false;
    if (value.empty())
        value = kDefaultBench;
    const auto colon = value.find(':');
    const std::string_view name = value.substr(0, colon);
    std::optional<std::string_view> argument;
    if (colon != std::string_view::npos)
        argument = value.substr(colon + 1);
    for (const BackendInfo &info : kBackends) {
        if (info.name != name)
            continue;
        auto backend = info.create(argument, error);
        if (!backend)
            return nullptr;
        error = backend->OpenFiles();
        if (error.empty())
            return backend;
        if (fileRefused != nullptr)
            *fileRefused = true;
        return nullptr;
    }
    error = "unknown bench \"" + std::string(name) + "\"";
    return nullptr;
}

std::string AcceptedForms()
{
    // This line is fixed text, so it has to be changed together with kDefaultBench.
    std::string text = "  (unset or empty)  the simulated bench with one PLX 9030 card at bus 0, slot 0a\n";
    for (const BackendInfo &info : kBackends) {
        text += "  ";
        text += info.form;
        text += "  ";
        text += info.help;
        text += '\n';
    }
    text += "  FAULT is one of:";
    for (const FaultInfo &fault : Faults()) {
        text += ' ';
        text += fault.name;
        text += " (";
        text += fault.help;
        text += ')';
    }
    text += '\n';
    text += SimItemsHelp();
    return text;
}

} // namespace bench
