// Vcd.h: a waveform as a Value Change Dump (IEEE 1364), the file any
// waveform viewer and sigrok read: one wire per line, named scl and sda or
// tck, tms, tdi and tdo, on the bus clock's time axis.
#pragma once

#include <string>

#include "decode/Waveform.h"

namespace decode {

std::string VcdText(const Waveform &wave);

// Writes `text` to `path` whole, as the console saves its files
// (rules/FrameFileSave.h: a file beside it renamed over it, a file the user
// may not write left as it was). Returns "" or why not, the path first.
std::string SaveTextFile(const std::string &path, const std::string &text);

} // namespace decode
