// SimCard.cpp: a simulated card's masters, made when first reached.
#include "platform/simcard/SimCard.h"

#include "platform/simcard/BusDevices.h"

namespace bench {

SimMaster &SimCard::Master(int number)
{
    auto &master = m_masters[std::size_t(number - 1)];
    if (!master) {
        master = std::make_unique<SimMaster>();
        if (number == 1)
            AttachBusDevices(*master, eepromImage);
    }
    return *master;
}

void SimCard::ResetMasters()
{
    for (auto &master : m_masters)
        if (master)
            master->Reset();
}

} // namespace bench
