// RemoteBitbang.h: OpenOCD's remote_bitbang protocol on one master's JTAG
// port: the client's stream of pin writes and TDO reads becomes JTAG cell
// frames, each TCK rising edge one cell with its TMS, TDI and sampling, run
// a batch at a time, and every read is answered, in order.
//
// The commands (one byte each): '0'-'7' set TCK, TMS and TDI (bits 2, 1,
// 0); 'R' reads TDO (answered '0' or '1'); 'B'/'b' blink (the card has no
// LED: nothing); 'r'-'u' set TRST and SRST (bits 1, 0; 1 asserts); 'Q'
// quits; 'Z'/'z' sleep 1 ms / 1 us (later OpenOCDs). Line ends are
// skipped. SWD ('O', 'o', 'c', 'd'-'g') and any other byte are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ops/BusRun.h"

namespace ops {

// OpenOCD 0.12 writes its commands in blocks of this many bytes and sends a
// full block without waiting for replies: a stream that stops at such a
// boundary most likely goes on at once.
constexpr std::size_t kOpenOcdSendBlock = 512;

struct RemoteBitbangCounts {
    std::uint64_t flushes = 0; // batches run because the client paused (or reset, slept, quit)
    std::uint64_t frames = 0;  // cell frames written, one per batch run
    std::uint64_t cells = 0;
    std::uint64_t reads = 0;   // reads answered
};

class RemoteBitbang {
public:
    enum class Stop {
        None,    // every byte taken
        Quit,    // 'Q': the client is done
        Refused, // a byte this server does not serve
        Failed,  // the bus failed
    };
    struct Fed {
        std::size_t used = 0; // bytes taken, the stopping one included
        Stop stop = Stop::None;
    };

    explicit RemoteBitbang(const BusMaster &master) : m_master(master) {}

    // Takes the client's bytes. Pin writes and reads wait in the batch; a
    // batch that holds a whole frame's cells runs at once; a reset, a sleep
    // and the quit run the batch first, so the bus sees the stream in its
    // order. The answers of every read run so far are appended to
    // `replies`. Stops at the quit, at a refused byte or a bus failure
    // (Error() says what); the bytes after it are not read.
    Fed Feed(std::string_view bytes, std::string &replies);

    // Runs the batch as one frame (a read waiting for a clock samples TDO
    // without one) and appends its answers. False when the bus failed.
    bool Flush(std::string &replies);

    // Cells or reads wait in the batch.
    bool Pending() const { return !m_cells.empty() || m_readWaiting; }
    // Reads in the batch, not answered yet.
    std::size_t PendingReads() const { return m_reads + (m_readWaiting ? 1 : 0); }
    // The client asked for SRST, which the port does not have.
    bool SrstAsked() const { return m_srstAsked; }
    const Failure &Error() const { return m_error; }
    const RemoteBitbangCounts &Counts() const { return m_counts; }

    // A new client: the pins as a client finds them (TCK, TMS, TDI low,
    // TRST released), the batch and the counts empty.
    void Restart();

private:
    bool Write(int pins, std::string &replies);
    bool Read(std::string &replies);
    // Adds a cell; counts a cell just added (`sampled`: it samples TDO)
    // and runs a batch that holds a frame's cells.
    bool Push(std::uint8_t cell, std::string &replies);
    bool Added(bool sampled, std::string &replies);
    bool Reset(int lines, std::string &replies);
    bool Run(std::string &replies);
    std::uint8_t PinCell(std::uint8_t flags) const;
    Stop Refuse(char command);

    BusMaster m_master;
    bool m_tck = false;
    bool m_tms = false;
    bool m_tdi = false;
    bool m_trst = false;
    bool m_srstAsked = false;
    // The batch: cells not run yet, the reads among them, and a read taken
    // while TCK is low, which the next rising edge samples.
    std::vector<std::uint8_t> m_cells;
    std::size_t m_reads = 0;
    bool m_readWaiting = false;
    // The batch's last clock cell (a read while TCK is high samples with
    // it: TDO changes only on the falling edge), or -1.
    std::ptrdiff_t m_lastClock = -1;
    std::vector<bool> m_samples;
    RemoteBitbangCounts m_counts;
    Failure m_error;
};

} // namespace ops
