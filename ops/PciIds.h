// PciIds.h: the PCI IDs of the PLX 9030 bridge, which the scan looks for,
// the open checks and the memory map keys on; from the card's profile
// (devices/DalvoCard.h).
#pragma once

#include <cstdint>

#include "devices/DalvoCard.h"

// Register 0 of a PLX 9030 card: device 0x9030 in the upper half, vendor
// 0x10B5 in the lower half.
constexpr std::uint32_t kPlx9030DeviceId = DALVO_PLX9030_DEVICE_ID;
constexpr std::uint32_t kPlxVendorId = DALVO_PLX_VENDOR_ID;
constexpr std::uint32_t kPlx9030IdRegister = (kPlx9030DeviceId << 16) | kPlxVendorId;
