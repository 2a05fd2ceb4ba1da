// I2cDevCommand.cpp: the i2c-dev command of a session: the masters it
// serves (-m N, or every master of the card with --all) handed to the CUSE
// server.
#include <vector>

#include "cli/I2cDevServer.h"
#include "cli/Session.h"

namespace cli {

int Session::I2cDev(const Command &command, const CardTarget &target, std::string_view where)
{
    std::vector<ServedMaster> masters;
    if (!command.allMasters) {
        masters.push_back({command.master, target.master});
    } else {
        const int count = ops::CardMasters(m_cards.Record(target.card));
        for (std::uint32_t number = 1; number <= std::uint32_t(count); ++number)
            if (const std::optional<ops::MasterRef> master = m_cards.Master(std::int32_t(target.card), number))
                masters.push_back({number, *master});
    }
    return ServeI2cDev(command, masters, PositionOf(target.card), where);
}

} // namespace cli
