// SelftestCommand.cpp: mastertest-cli selftest: the card reset, a loopback
// round trip on each master and an I2C probe of the EEPROM on master 1.
#include "cli/ChecklistOutput.h"
#include "cli/Session.h"

namespace cli {

int Session::Selftest(const Command &command, const Target &target)
{
    return PrintChecklist(command, PositionOf(target.card), ops::SelfTestCard(m_cards, std::int32_t(target.card)));
}

} // namespace cli
