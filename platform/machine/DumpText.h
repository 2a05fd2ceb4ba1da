// DumpText.h: the check a dump file's text passes before libpci reads it.
// libpci's dump reader stores each byte at its line's offset without a
// bound below zero, so an offset such as "80000000:" or "-10:" would write
// outside its buffer.
#pragma once

#include <string>
#include <string_view>

namespace bench {

// The highest configuration space (PCI Express) is 0x1000 bytes.
constexpr unsigned kDumpSpaceBytes = 0x1000;

// true when every line that gives bytes ("OFFSET: XX XX ...", after a device
// line) has an offset of hexadecimal digits only, below kDumpSpaceBytes;
// otherwise false and "line N: "OFFSET" is not ..." in `error`. Other lines
// are left to libpci, which refuses what it cannot read.
bool CheckDumpText(std::string_view text, std::string &error);

} // namespace bench
