// Probe.cpp: the bring-up checklist of one card: its address and IDs, then
// the PCI library's probe (which opens nothing and writes nothing, and reads
// the masters' STATUS and CONTROL).
#include "ops/Probe.h"

#include <cstdio>

#include "devices/PlxApi.h"
#include "ops/PciIds.h"
#include "rules/CardPosition.h"

namespace ops {

namespace {

constexpr std::uint32_t kSubsystemRegister = 0x2C;
constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;

// Puts the lower half first, the vendor:device order lspci uses: 0x903010B5 becomes "10b5:9030".
std::string Ids(std::uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", unsigned(word & 0xFFFF), unsigned(word >> 16));
    return text;
}

// Anything but pass and warn counts as a failure, a value unknown here included.
Verdict FromLibrary(std::uint32_t verdict)
{
    return verdict == PLX_PROBE_PASS ? Verdict::Pass : verdict == PLX_PROBE_WARN ? Verdict::Warn : Verdict::Fail;
}

// "address": something answers, and it is a PLX 9030. false: nothing after
// it can run.
bool CheckAddress(std::uint32_t bus, std::uint32_t slot, Checklist &list)
{
    const std::string position = CardPositionText(bus, slot);
    PlxStatus status = 0;
    const std::uint32_t ids = PlxPciConfigRegisterRead(bus, slot, 0, &status);
    if (status != PLX_STATUS_OK || ids == kAllOnes) {
        list.steps.push_back({"address", Verdict::Fail,
                              "nothing answers at " + position + " (" + PlxStatusText(status) + ")",
                              "lspci -nn -d 10b5:9030 shows where the card is: give it with -s"});
        return false;
    }
    if (ids != kPlx9030IdRegister) {
        list.steps.push_back({"address", Verdict::Fail, position + " is " + Ids(ids) + ", not a PLX 9030 (10b5:9030)",
                              "lspci -nn -d 10b5:9030 shows where the card is: give it with -s"});
        return false;
    }
    const std::uint32_t subsystem = PlxPciConfigRegisterRead(bus, slot, kSubsystemRegister, &status);
    list.steps.push_back({"address", Verdict::Pass,
                          position + " " + Ids(ids) + ", subsystem " +
                              (status == PLX_STATUS_OK ? Ids(subsystem) : std::string("not readable")),
                          {}});
    return true;
}

} // namespace

Checklist ProbeCard(std::uint32_t bus, std::uint32_t slot)
{
    Checklist list;
    if (!CheckAddress(bus, slot, list))
        return list;
    DeviceLocation location{kPlx9030DeviceId, kPlxVendorId, bus, slot, ""};
    PlxProbeStep steps[PLX_PROBE_MAX_STEPS] = {};
    std::int32_t count = 0;
    PlxDeviceHandle handle = nullptr;
    PlxPciProbe(&location, steps, PLX_PROBE_MAX_STEPS, &count, &handle);
    for (std::int32_t i = 0; i < count; ++i) {
        const PlxProbeStep &step = steps[i];
        list.steps.push_back({step.name, FromLibrary(step.verdict), step.found, step.fix});
    }
    return list;
}

} // namespace ops
