// Probe.h: the bring-up checklist of one card, from its address and IDs to
// what the PCI library finds of it, without opening it.
#pragma once

#include <cstdint>

#include "ops/Checklist.h"

namespace ops {

// The bring-up of the card at bus/slot, step by step: its address and IDs
// with the subsystem IDs, then what the PCI library sees of it (PlxPciProbe:
// driver, lockdown, resource, rights, command, the BARs, LAS0RR, LAS0BA,
// LAS0BRD, INTCSR, CNTRL, each master's STATUS and CONTROL, and what an
// open would change). Nothing is opened and nothing is written. A step that
// keeps the later ones from running ends the list.
Checklist ProbeCard(std::uint32_t bus, std::uint32_t slot);

} // namespace ops
