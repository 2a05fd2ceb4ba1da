// BusDevices.cpp: the device types of the simulated buses.
#include "platform/simcard/BusDevices.h"

#include "platform/simcard/I2cEeprom.h"
#include "platform/simcard/JtagTap.h"
#include "platform/simcard/Lm75.h"
#include "platform/simcard/SimCard.h"

namespace bench {

namespace {

// Lists and sizes the I2C device types by name, and puts the simulated devices on a master's
// buses. EEPROM types are looked up by name; the LM75 is matched against this constant, so another
// kind of device needs its own branch in the listing, the address count and the attaching.
constexpr std::string_view kLm75 = "lm75";

} // namespace

std::string I2cTypeNames()
{
    std::string names;
    // Each name brings its own trailing space, so the last name added below ends the list cleanly.
    for (const EepromType &type : EepromTypes())
        names += std::string(type.name) + " ";
    return names + std::string(kLm75);
}

int I2cTypeAddresses(std::string_view type)
{
    if (type == kLm75)
        return 1;
    const EepromType *eeprom = EepromTypeNamed(type);
    // 0 marks an unknown type.
    return eeprom != nullptr ? eeprom->Addresses() : 0;
}

std::uint32_t EepromTypeBytes(std::string_view type)
{
    const EepromType *eeprom = EepromTypeNamed(type);
    // 0 for "lm75" as well as for unknown names.
    return eeprom != nullptr ? eeprom->bytes : 0;
}

void AttachBusDevices(SimMaster &master, const std::vector<I2cDeviceSpec> &i2c, const std::vector<TapSpec> &taps,
                      std::string_view eepromImage)
{
    bool imageGiven = false;
    for (const I2cDeviceSpec &device : i2c) {
        if (const EepromType *type = EepromTypeNamed(device.type)) {
            const auto *bytes = reinterpret_cast<const std::uint8_t *>(eepromImage.data());
            // Only the first EEPROM in the list gets the image; later ones get an empty span.
            const std::size_t size = imageGiven ? 0 : eepromImage.size();
            master.I2c().Attach(std::make_unique<I2cEeprom>(*type, device.address, std::span(bytes, size)));
            imageGiven = true;
        } else if (device.type == kLm75) {
            master.I2c().Attach(std::make_unique<Lm75>(device.address));
        }
    }
    // Without taps no chain is attached, not an empty one.
    if (taps.empty())
        return;
    auto chain = std::make_unique<JtagChain>();
    // Taps are added in list order, before the chain's ownership moves to the master.
    for (const TapSpec &tap : taps)
        chain->Add(JtagTap(tap.idcode, tap.irLength));
    master.Jtag().Attach(std::move(chain));
}

} // namespace bench
