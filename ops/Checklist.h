// Checklist.h: the bring-up checks of one card as steps with a verdict
// (pass, warn, fail), what was found and what to do: the probe of its
// bring-up (Probe.cpp) and the self-test of its masters (Selftest.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ops/Cards.h"
#include "ops/Failure.h"

namespace ops {

enum class Verdict { Pass, Warn, Fail };

struct CheckStep {
    std::string name; // "driver", "m2 loopback"
    Verdict verdict = Verdict::Pass;
    std::string found;
    std::string fix; // "" on a pass
    // A step failed by a refused device call: the call and its status,
    // `found` as its text. None on a pass, a warning or another failure.
    Failure failure = {};
};

struct Checklist {
    std::vector<CheckStep> steps;
    bool Failed() const;
};

// "pass", "warn", "fail"
const char *VerdictName(Verdict verdict);

// The bring-up of the card at bus/slot, step by step: its address and IDs
// with the subsystem IDs, then what the PCI library sees of it before and
// at its open (PlxPciProbe: driver, lockdown, resource, rights, command,
// open, the BARs, LAS0RR, LAS0BA, LAS0BRD, INTCSR, CNTRL), then each
// master's STATUS. Nothing is written but what an open writes; of the
// masters only STATUS is read (a read of RECEIVER or LOST takes what it
// reads). The card stays open, held by this process, as after a session's
// start. A step that keeps the later ones from running ends the list.
Checklist ProbeCard(std::uint32_t bus, std::uint32_t slot);

// The self-test of an opened card (`cards`' card `index`): the card reset,
// then on each master a loopback round trip (CONTROL.LOOPBACK, a known
// frame written and read back whole, CONTROL back to 0 as the reset left
// it), then on master 1 an I2C address frame to the EEPROM's 0xA0 (a
// warning where nothing answers), and the card reset again, so that it is
// left as a reset leaves it.
Checklist SelfTestCard(CardSet &cards, std::int32_t index);

} // namespace ops
