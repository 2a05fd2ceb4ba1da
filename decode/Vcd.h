// Vcd.h: a waveform as a Value Change Dump (IEEE 1364), the file any
// waveform viewer and sigrok read: one wire per line, named scl and sda or
// tck, tms, tdi and tdo, on the bus clock's time axis.
#pragma once

#include <string>

#include "decode/Waveform.h"

namespace decode {

std::string VcdText(const Waveform &wave);

} // namespace decode
