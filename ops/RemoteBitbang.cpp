// RemoteBitbang.cpp: the remote_bitbang commands turned into JTAG cells,
// the batch run through the bus helpers, the reads answered.
#include "ops/RemoteBitbang.h"

#include <chrono>
#include <thread>

#include "ops/MasterOperations.h"

namespace ops {

namespace {

constexpr std::size_t kFrameCells = DALVO_FRAME_MAX_CELLS;

std::string CommandText(char command)
{
    const auto byte = static_cast<unsigned char>(command);
    if (byte >= 0x21 && byte < 0x7F)
        return std::string("'") + command + "'";
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0xF];
}

} // namespace

void RemoteBitbang::Restart()
{
    m_tck = m_tms = m_tdi = m_trst = false;
    m_cells.clear();
    m_reads = 0;
    m_readWaiting = false;
    m_lastClock = -1;
    m_counts = {};
    m_error.clear();
}

std::uint8_t RemoteBitbang::PinCell(std::uint8_t flags) const
{
    return std::uint8_t(frame::kBit | flags | (m_tms ? frame::kTms : 0) | (m_tdi ? frame::kData : 0));
}

RemoteBitbang::Fed RemoteBitbang::Feed(std::string_view bytes, std::string &replies)
{
    Fed fed;
    for (const char command : bytes) {
        ++fed.used;
        bool ok = true;
        switch (command) {
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
            ok = Write(command - '0', replies);
            break;
        case 'R': ok = Read(replies); break;
        case 'B':
        case 'b':
        case '\r':
        case '\n': break;
        case 'r': case 's': case 't': case 'u':
            ok = Reset(command - 'r', replies);
            break;
        case 'Z':
        case 'z':
            ok = Flush(replies);
            if (ok)
                std::this_thread::sleep_for(command == 'Z' ? std::chrono::microseconds(1000) : std::chrono::microseconds(1));
            break;
        case 'Q':
            fed.stop = Flush(replies) ? Stop::Quit : Stop::Failed;
            return fed;
        default:
            // What was taken before the refused byte still runs, in order.
            fed.stop = Flush(replies) ? Refuse(command) : Stop::Failed;
            return fed;
        }
        if (!ok) {
            fed.stop = Stop::Failed;
            return fed;
        }
    }
    return fed;
}

RemoteBitbang::Stop RemoteBitbang::Refuse(char command)
{
    switch (command) {
    case 'O': case 'o': case 'c': case 'd': case 'e': case 'f': case 'g':
        m_error = "remote_bitbang command " + CommandText(command) +
                  " is SWD: the master's port is JTAG only (use transport select jtag)";
        break;
    default: m_error = "remote_bitbang command " + CommandText(command) + " is unknown"; break;
    }
    return Stop::Refused;
}

bool RemoteBitbang::Write(int pins, std::string &replies)
{
    const bool tck = (pins & 4) != 0;
    m_tms = (pins & 2) != 0;
    m_tdi = (pins & 1) != 0;
    const bool rising = tck && !m_tck;
    m_tck = tck;
    if (!rising)
        return true; // the TAP acts on the rising edge only
    m_lastClock = std::ptrdiff_t(m_cells.size());
    const bool sample = m_readWaiting;
    m_readWaiting = false;
    return Push(PinCell(sample ? frame::kSample : 0), replies);
}

bool RemoteBitbang::Read(std::string &replies)
{
    if (m_tck && m_lastClock >= 0) {
        // TCK high: TDO still shows the level from before the last rising
        // edge. That clock's cell samples it; a further read samples the
        // same level just before that cell, without a clock (the same
        // level, so the replies keep their order).
        std::uint8_t &clock = m_cells[std::size_t(m_lastClock)];
        if ((clock & frame::kSample) == 0) {
            clock |= frame::kSample;
            ++m_reads;
            return true;
        }
        const auto at = m_cells.begin() + m_lastClock++;
        m_cells.insert(at, std::uint8_t((clock & (frame::kTms | frame::kData)) | frame::kBit | frame::kSample |
                                        frame::kNoClock));
        return Added(true, replies);
    }
    if (m_tck) {
        // The clock has run already (the client paused with TCK high): the
        // master's TDO has moved on, and that is what the read sees.
        return Push(PinCell(frame::kSample | frame::kNoClock), replies);
    }
    if (!m_readWaiting) {
        m_readWaiting = true;
        return true;
    }
    // A second read before a clock: the first samples now, without one.
    return Push(PinCell(frame::kSample | frame::kNoClock), replies);
}

bool RemoteBitbang::Push(std::uint8_t cell, std::string &replies)
{
    m_cells.push_back(cell);
    return Added((cell & frame::kSample) != 0, replies);
}

bool RemoteBitbang::Added(bool sampled, std::string &replies)
{
    m_reads += sampled ? 1 : 0;
    // A whole frame's cells: the client may not wait for any of them, but
    // nothing is gained by holding them longer.
    return m_cells.size() < kFrameCells || Run(replies);
}

bool RemoteBitbang::Reset(int lines, std::string &replies)
{
    if (!Flush(replies))
        return false;
    const bool trst = (lines & 2) != 0;
    if ((lines & 1) != 0)
        m_srstAsked = true;
    if (trst && !m_trst) {
        // The master's reset pulses TRST: every TAP on the port goes to
        // Test-Logic-Reset (its FIFOs are empty: the batch has run).
        const PlxStatus status = ResetMaster(m_master.target);
        if (status != PLX_STATUS_OK) {
            m_error = std::string("TRST: VizuvaduridReset answered ") + PlxStatusText(status);
            return false;
        }
    }
    m_trst = trst;
    return true;
}

bool RemoteBitbang::Flush(std::string &replies)
{
    if (m_readWaiting) {
        // No clock follows before the client waits: sample without one.
        m_readWaiting = false;
        m_cells.push_back(PinCell(frame::kSample | frame::kNoClock));
        ++m_reads;
    }
    if (m_cells.empty())
        return true;
    ++m_counts.flushes;
    return Run(replies);
}

bool RemoteBitbang::Run(std::string &replies)
{
    frame::CellFrames cells(frame::CellKind::Jtag);
    for (const std::uint8_t cell : m_cells)
        cells.Append(cell);
    m_samples.clear();
    const std::string error = RunCells(m_master, cells, m_samples);
    const std::size_t ran = m_cells.size();
    const std::size_t reads = m_reads;
    m_cells.clear();
    m_reads = 0;
    m_lastClock = -1;
    if (!error.empty()) {
        m_error = error;
        return false;
    }
    if (m_samples.size() != reads) {
        m_error = "the bus gave " + std::to_string(m_samples.size()) + " samples for " + std::to_string(reads) + " reads";
        return false;
    }
    for (const bool level : m_samples)
        replies += level ? '1' : '0';
    ++m_counts.frames;
    m_counts.cells += ran;
    m_counts.reads += reads;
    return true;
}

} // namespace ops
