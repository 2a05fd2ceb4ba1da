// Selftest.h: the self-test of an opened card's masters, as a checklist.
#pragma once

#include <cstdint>

#include "ops/Cards.h"
#include "ops/Checklist.h"

namespace ops {

// The self-test of an opened card (`cards`' card `index`): the card reset,
// then on each master a loopback round trip (CONTROL.LOOPBACK, a known
// frame written and read back whole, CONTROL back to 0 as the reset left
// it), then on master 1 an I2C address frame to the EEPROM's 0xA0 (a
// warning where nothing answers), and the card reset again, so that it is
// left as a reset leaves it.
Checklist SelfTestCard(CardSet &cards, std::int32_t index);

} // namespace ops
