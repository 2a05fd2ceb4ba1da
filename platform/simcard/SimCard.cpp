// SimCard.cpp: a simulated card's masters, made when first reached, and what
// hangs on their buses.
#include "platform/simcard/SimCard.h"

#include <cstdio>

#include "platform/simcard/BusDevices.h"
#include "platform/simcard/JtagTap.h"

namespace bench {

// Makes a card's masters on demand and describes what hangs on them. The first request for a
// number builds the SimMaster and attaches what I2cDevices and Taps report; later requests return
// the same one. `buses`, `eepromImage` and the timed setting therefore have to be settled before
// that first call. Numbers run from 1 to 4 and index the arrays unchecked. The rehearsal master
// stays outside `m_masters`, so ResetMasters does not touch it.
SimMaster &SimCard::Master(int number)
{
    auto &master = m_masters[std::size_t(number - 1)];
    if (!master) {
        master = std::make_unique<SimMaster>(time);
        AttachBusDevices(*master, I2cDevices(number), Taps(number), number == 1 ? eepromImage : std::string());
        master->I2c().SetTimed(time.Timed());
    }
    return *master;
}

void SimCard::ResetMasters()
{
    for (auto &master : m_masters)
        if (master)
            master->Reset();
}

void SimCard::ReadyRehearsal()
{
    AttachBusDevices(m_rehearsal, {}, {TapSpec{JtagTap::kDefaultIdcode, JtagTap::kDefaultIrLength}}, {});
}

void SimCard::RehearseWrite(std::uint32_t control, std::span<const std::uint32_t> words)
{
    // Resetting first makes each rehearsal start alike.
    m_rehearsal.Reset();
    m_rehearsal.SetControl(control);
    m_rehearsal.Status();
    m_rehearsal.SetControl(control | DALVO_CTRL_HOLD);
    m_rehearsal.Emit(words);
    m_rehearsal.SetControl(control);
    m_rehearsal.Reset();
}

// I2C and JTAG fall back separately: naming only I2C devices on master 1 keeps its default TAP.
std::vector<I2cDeviceSpec> SimCard::I2cDevices(int number) const
{
    const MasterBuses &given = buses[std::size_t(number - 1)];
    if (given.i2c)
        return *given.i2c;
    if (number == 1)
        return {I2cDeviceSpec{kDefaultEepromAddress, std::string(kDefaultEepromType)}};
    return {};
}

std::vector<TapSpec> SimCard::Taps(int number) const
{
    const MasterBuses &given = buses[std::size_t(number - 1)];
    if (given.jtag)
        return *given.jtag;
    if (number == 1)
        return {TapSpec{kDefaultIdcode, kDefaultIrLength}};
    return {};
}

// Defaults are written out, so a plain 02/0f and the same card with its default items spelled out
// give the same text.
std::string SimCard::Description() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%02x/%02x@%04x:%04x", unsigned(bus), unsigned(slot), unsigned(vendorId),
                  unsigned(deviceId));
    std::string description = text;
    for (const FaultInfo &fault : Faults())
        if ((faults & fault.fault) != 0)
            description += "!" + std::string(fault.name);
    for (int number = 1; number <= kMastersPerCard; ++number) {
        for (const I2cDeviceSpec &device : I2cDevices(number)) {
            std::snprintf(text, sizeof text, "+m%d:i2c=%02x:", number, unsigned(device.address));
            // The type is appended to the string, not printed into `text`, so its length is not
            // bound by the 64 bytes.
            description += text + device.type;
        }
        for (const TapSpec &tap : Taps(number)) {
            if (tap.idcode)
                std::snprintf(text, sizeof text, "+m%d:jtag=%08x/%d", number, unsigned(*tap.idcode), tap.irLength);
            else
                std::snprintf(text, sizeof text, "+m%d:jtag=-/%d", number, tap.irLength);
            description += text;
        }
    }
    return description + (time.Timed() ? "+timed" : "");
}

} // namespace bench
