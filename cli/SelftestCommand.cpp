// SelftestCommand.cpp: mastertest-cli selftest: the card reset, a loopback
// round trip on each master and an I2C probe of the EEPROM on master 1.
#include <cstdio>

#include "cli/ChecklistOutput.h"
#include "cli/Session.h"
#include "ops/Selftest.h"

namespace cli {

int Session::Selftest(const Command &command, const CardTarget &target, std::string_view)
{
    // What the test does to the card is said before it starts, on standard
    // error, so that a --json result stays one object a line.
    std::fprintf(stderr,
                 "mastertest-cli: selftest %s resets the card (a local bus reset: TRST on every master's JTAG port, "
                 "every FIFO emptied), sets and clears loopback on each master, and drives master 1's I2C bus (an "
                 "address frame to 0xA0)\n",
                 PositionOf(target.card).c_str());
    std::fflush(stderr);
    return PrintChecklist(command, PositionOf(target.card), ops::SelfTestCard(m_cards, std::int32_t(target.card)));
}

} // namespace cli
