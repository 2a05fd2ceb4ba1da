// Backend.h: what the PCI library reaches through: the simulated bench,
// this machine's sysfs, or a dump file. Each backend is one file named after
// what it reaches; the table of backends (platform/bench/Backends.h) gives
// the accepted MASTERTEST_BENCH forms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/PlxApi.h"
#include "platform/card/Card.h"
#include "platform/card/ProbeSteps.h"
#include "platform/card/RegisterWindow.h"

namespace bench {

class Backend {
public:
    virtual ~Backend() = default;
    // Bus and slot are in range (checked by the caller); offset is a
    // multiple of 4 below 256.
    virtual std::uint32_t ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset,
                                     PlxStatus &status) = 0;
    // The card at bus/slot, opened, with its register window when one can
    // be reached; the backend keeps it.
    virtual PlxStatus Open(std::uint32_t bus, std::uint32_t slot, Card *&card) = 0;
    // A card of this backend, opened or not (bench control), or null.
    virtual Card *Find(std::uint32_t bus, std::uint32_t slot) = 0;
    // The bring-up steps only this backend sees, before the card at
    // bus/slot is opened (a bound driver, the kernel's lockdown, the
    // resource table, the files' rights, the Command register), added to
    // `steps`; nothing is opened, written or mapped.
    virtual void Probe(std::uint32_t bus, std::uint32_t slot, ProbeSteps &steps) = 0;
    // The probe's window on the card's registers, for reads only: nothing
    // is locked, enabled or written, and the card need not be opened. Null,
    // with the reason in `why`, when the registers cannot be read so (no
    // such card, memory decoding off, no rights, a bound driver).
    virtual std::unique_ptr<RegisterWindow> ProbeWindow(std::uint32_t /*bus*/, std::uint32_t /*slot*/, std::string &why)
    {
        why = "this bench does not reach a card's registers";
        return nullptr;
    }
    // Every PLX 9030 function of the backend, any domain, bus and function,
    // in address order.
    virtual std::vector<PlxPciAddress> List9030() = 0;
    // The files the backend keeps its cards' state in (a simulated card's
    // +state=FILE), locked and loaded once it is made: "" or why one is
    // refused (the value itself was well formed).
    virtual std::string OpenFiles() { return {}; }
    // Those states written now and the files let go: "" or why a file could
    // not be written (it is then left as it was).
    virtual std::string SaveFiles() { return {}; }
};

} // namespace bench
