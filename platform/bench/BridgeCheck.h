// BridgeCheck.h: the look at the bridge a card gets once its registers are
// mapped (docs/registers.md, "BAR0"): its LAS0 setup judged, never written;
// a software reset left set, and the PCI interrupt enable, cleared.
#pragma once

#include "platform/card/Card.h"
#include "platform/card/ProbeSteps.h"
#include "platform/record/Recorder.h"

namespace bench {

// Reads LAS0RR, LAS0BA, LAS0BRD, INTCSR and CNTRL through the card's window
// (each access in the register trace of `calls`). LAS0 not as the masters
// need it refuses BAR2 (said once); CNTRL's software reset found set is
// cleared and said; INTCSR's PCI interrupt enable is cleared.
// Then CheckMasters.
void CheckBridge(Card &card, Recorder &calls);

// Reads each master's CONTROL (when BAR2 is reached and not refused): a HOLD
// found set is cleared and said, a LOOPBACK found set is said and left;
// what CONTROL then holds becomes the card's shadow of it (Card::control).
void CheckMasters(Card &card, Recorder &calls);

} // namespace bench

namespace bench {

// The probe's look at a card's registers through a window for reads (the
// card is not opened): one step for each of BAR0 and BAR2 (reached or not),
// one for each bridge register CheckBridge judges, then, where the masters
// can be used, one for each master's STATUS and CONTROL ("m1".."m4"); each
// read, none written. What an open would change (a reset left set, the PCI
// interrupt enable, a HOLD left set) is a warning that says so.
void ProbeRegisters(RegisterWindow &window, Recorder &calls, ProbeSteps &steps);

} // namespace bench
