// Xvc.h: Xilinx Virtual Cable 1.0 on one master's JTAG port: the client's
// requests taken from its byte stream as they arrive, each shift's TMS and
// TDI vectors run as JTAG cell frames, its TDO answered, the TCK clock set.
//
// The requests: "getinfo:" answers "xvcServer_v1.0:<largest vector in
// bytes>\n"; "settck:" and a period in ns (4 bytes, little-endian) sets
// TCK to the nearest clock the master runs and answers the period it set;
// "shift:", a bit count (4 bytes, little-endian), then ceil(bits / 8) TMS
// bytes and as many TDI bytes, answers as many TDO bytes. Bit i of a vector
// is bit i % 8 of byte i / 8; its TDO is sampled before the clock's rising
// edge. Anything else ends the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ops/BusRun.h"
#include "rules/CellFrames.h"

namespace ops {

// The port XVC servers listen on.
constexpr std::uint32_t kXvcPort = 2542;
// The largest TMS (and TDI) vector a shift may carry, in bytes, as getinfo
// says: 16384 clocks, 17 frames, 16 ms at the master's reset clock.
constexpr std::uint32_t kXvcMaxVectorBytes = 2048;

struct XvcCounts {
    std::uint64_t shifts = 0;
    std::uint64_t bits = 0;   // clocks shifted
    std::uint64_t runs = 0;   // runs of frames on the bus (shifts that came together share one)
};

class Xvc {
public:
    enum class Stop {
        None,    // every byte taken
        Refused, // a request this server does not serve (Error() says which)
        Failed,  // the bus failed
    };
    struct Fed {
        std::size_t used = 0; // bytes taken, the refused one included
        Stop stop = Stop::None;
    };

    explicit Xvc(const BusMaster &master) : m_master(master) {}

    // Takes the client's bytes. A request is answered once it is whole:
    // the shifts that are whole in `bytes` run together (one run of
    // frames, the emitter FIFO kept fed), and every answer is appended to
    // `replies` in the order of the requests. A request split across calls
    // waits for its rest. Stops at a refused request or a bus failure; the
    // bytes after it are not read.
    Fed Feed(std::string_view bytes, std::string &replies);

    // A request has begun and is not whole yet.
    bool MidRequest() const { return m_state != State::Command || !m_command.empty(); }
    // What the request in progress still lacks, for a client that left or
    // stopped in its middle ("a shift of 64 bits: 3 of its 16 vector bytes").
    std::string MidRequestText() const;
    const Failure &Error() const { return m_error; }
    const XvcCounts &Counts() const { return m_counts; }

    // A new client: no request begun, the counts empty. The clock the bus
    // runs at is read again (another program may have set it).
    void Restart();

private:
    enum class State { Command, Period, BitCount, Vectors };

    bool SetClock(std::uint32_t periodNs, std::string &replies);
    bool BeginShift(std::uint32_t bits);
    void QueueShift();
    bool RunShifts(std::string &replies);
    bool Fail(Failure error);
    Stop Refuse(std::string error);

    BusMaster m_master;
    State m_state = State::Command;
    std::string m_command;          // the command word so far
    std::uint8_t m_number[4] = {};  // a little-endian number so far
    std::size_t m_numberBytes = 0;
    std::uint32_t m_bits = 0;       // of the shift being received
    std::vector<std::uint8_t> m_vectors; // its TMS bytes, then its TDI bytes
    std::size_t m_vectorBytes = 0;  // received so far
    bool m_afterShift = false;      // the last request taken was a shift
    // Shifts received whole, not run yet: their cells and bit counts.
    frame::CellFrames m_cells{frame::CellKind::Jtag};
    std::vector<std::uint32_t> m_queued;
    std::vector<std::uint32_t> m_shifted; // those of the run being answered
    std::vector<std::uint32_t> m_replies; // of the run, kept to spare an allocation a run
    XvcCounts m_counts;
    Failure m_error;
};

} // namespace ops
