// DumpBackend.cpp: a PCI bus read from a dump file in `lspci -xxx` text,
// through libpci's dump method: each device's configuration bytes as the
// dump gives them, function 0 of domain 0. A position the dump does not
// list reads all ones, bytes beyond a device's lines fail. A dump holds no
// BARs: its cards open without a register window.
#include "platform/machine/MachineBackends.h"
#include "platform/machine/PciBusBackend.h"

namespace bench {

namespace {

class DumpBackend final : public PciBusBackend {
public:
    using PciBusBackend::PciBusBackend;

protected:
    // Beyond a device's lines the read fails.
    PlxStatus ReadConfig(std::uint32_t, std::uint32_t, pci_dev *device, std::uint32_t offset,
                         std::uint32_t &value) override
    {
        return Pci().Read32(device, offset, value) ? PLX_STATUS_OK : PLX_STATUS_IO_ERROR;
    }
    PlxStatus Prepare(Card &) override { return PLX_STATUS_OK; }

public:
    void Probe(std::uint32_t, std::uint32_t, ProbeSteps &steps) override
    {
        steps.push_back({"bench", PLX_PROBE_WARN, "a dump of configuration space: no driver, files or BARs to check",
                         "probe the card on its machine (MASTERTEST_BENCH=sysfs)"});
    }
};

} // namespace

std::unique_ptr<Backend> MakeDumpBackend(std::optional<std::string_view> argument, std::string &error)
{
    if (!argument || argument->empty()) {
        error = "\"dump\" needs a file after a colon: dump:FILE";
        return nullptr;
    }
    if (argument->find('\0') != std::string_view::npos) {
        error = "the file of \"dump:\" holds a NUL character";
        return nullptr;
    }
    auto pci = PciAccess::Dump(std::string(*argument), error);
    if (!pci)
        return nullptr;
    return std::make_unique<DumpBackend>(std::move(pci));
}

} // namespace bench
