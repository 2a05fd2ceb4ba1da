// JtagScan.h: what a master's JTAG chain holds, found as a debugger finds
// it: the chain's length through BYPASS, each TAP's instruction register
// length from the IR capture pattern, each IDCODE.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ops/BusRun.h"

namespace ops {

// The longest chain and the longest IR chain the scan looks through.
constexpr int kMaxChainBits = 256;

struct JtagDevice {
    std::optional<std::uint32_t> idcode; // none: the TAP has no IDCODE (BYPASS after reset)
    int irLength = 0;                    // 0 when the capture pattern could not be split
};

struct JtagScanResult {
    Failure error;
    int irTotal = 0;                 // bits of every instruction register together
    std::vector<JtagDevice> devices; // [0] nearest TDO, as OpenOCD numbers the TAPs
    std::vector<bool> irCapture;     // the IR capture pattern, nearest TDO first
};

// Resets the chain (five clocks with TMS high), shifts its instruction
// registers and the BYPASS registers to measure them, and reads the
// IDCODEs after a second reset. Leaves every TAP in Test-Logic-Reset.
JtagScanResult ScanJtag(const BusMaster &master);

// The JEDEC fields of an IDCODE: bank 1 on (its continuation codes + 1),
// the manufacturer's code in the bank (7 bits), part and version.
struct JedecId {
    int bank = 1;
    int code = 0;
    int part = 0;
    int version = 0;
};
JedecId JedecOf(std::uint32_t idcode);

} // namespace ops
