// JtagScan.cpp: the chain scan in JTAG cell frames.
#include "ops/JtagScan.h"

namespace ops {

namespace {

// TMS sequences from Test-Logic-Reset, one clock each.
void Clocks(frame::CellFrames &cells, std::initializer_list<int> tms)
{
    for (int bit : tms)
        cells.JtagClock(bit != 0, true, false);
}

// Shifts `bits` clocks of TDI `tdi`, sampling TDO each; TMS high on the
// last when `exit`.
void Shift(frame::CellFrames &cells, int bits, bool tdi, bool exit)
{
    for (int i = 0; i < bits; ++i)
        cells.JtagClock(exit && i + 1 == bits, tdi, true);
}

// The TDO samples of a run, a bit each, taken from the reply words a word
// at a time (a JTAG reply holds its first sample in bit 0).
class Levels {
public:
    explicit Levels(const std::vector<std::uint32_t> &replies)
    {
        for (const std::uint32_t word : replies) {
            const int n = frame::CellFrames::SampleCount(word);
            const std::uint64_t bits = word & ((1u << n) - 1);
            const std::size_t at = m_size % 64;
            if (at == 0)
                m_words.push_back(0);
            m_words.back() |= bits << at;
            if (at + std::size_t(n) > 64)
                m_words.push_back(bits >> (64 - at));
            m_size += std::size_t(n);
        }
    }
    std::size_t size() const { return m_size; }
    bool operator[](std::size_t i) const { return (m_words[i / 64] >> (i % 64) & 1) != 0; }

private:
    std::vector<std::uint64_t> m_words;
    std::size_t m_size = 0;
};

// Zeros before the first one in samples[from, from + count): how far a
// register of ones pushes the zeros shifted in before them.
std::optional<int> ZerosBeforeOne(const Levels &samples, std::size_t from, int count)
{
    for (int i = 0; i < count; ++i)
        if (from + std::size_t(i) < samples.size() && samples[from + std::size_t(i)])
            return i;
    return std::nullopt;
}

// Splits the IR capture pattern into the TAPs' registers: each begins
// with the 1 then 0 every IR captures in its two lowest bits.
std::vector<int> SplitCapture(const std::vector<bool> &capture, std::size_t devices)
{
    std::vector<int> starts;
    for (std::size_t i = 0; i + 1 < capture.size(); ++i)
        if (capture[i] && !capture[i + 1])
            starts.push_back(int(i));
    if (starts.size() != devices || starts.empty() || starts[0] != 0)
        return {};
    std::vector<int> lengths;
    for (std::size_t d = 0; d < starts.size(); ++d)
        lengths.push_back((d + 1 < starts.size() ? starts[d + 1] : int(capture.size())) - starts[d]);
    return lengths;
}

// The cells that measure the chain, the same for every chain: made once,
// so that a scan's first frames go out without a thousand cells to make.
// Instruction registers: zeros in, then ones: the zeros come out after
// the capture pattern, and the ones push them out after irTotal clocks.
// Ones stay in every IR: BYPASS on every TAP once Update-IR passes.
// Then the BYPASS registers, one bit a TAP, measured the same way.
const frame::CellFrames &ChainLengthCells()
{
    static const frame::CellFrames made = [] {
        frame::CellFrames cells(frame::CellKind::Jtag);
        Clocks(cells, {1, 1, 1, 1, 1, 0, 1, 1, 0, 0}); // Test-Logic-Reset, Run-Test/Idle, ... Shift-IR
        Shift(cells, kMaxChainBits, false, false);
        Shift(cells, kMaxChainBits, true, true);    // Exit1-IR
        Clocks(cells, {1, 1, 0, 0});                // Update-IR, Select-DR-Scan, Capture-DR, Shift-DR
        Shift(cells, kMaxChainBits, false, false);
        Shift(cells, kMaxChainBits, true, true);    // Exit1-DR
        Clocks(cells, {1, 1, 1, 1, 1, 1});          // Update-DR, ... Test-Logic-Reset
        return cells;
    }();
    return made;
}

} // namespace

JtagScanResult ScanJtag(const BusMaster &master)
{
    JtagScanResult result;
    frame::CellFrames cells = ChainLengthCells();
    std::vector<std::uint32_t> replies;
    std::size_t count = 0;
    result.error = RunCellReplies(master, cells, replies, count);
    if (result.error)
        return result;
    const Levels samples(replies);
    const auto irTotal = ZerosBeforeOne(samples, kMaxChainBits, kMaxChainBits);
    const auto chain = ZerosBeforeOne(samples, 3 * std::size_t(kMaxChainBits), kMaxChainBits);
    if (!irTotal || !chain) {
        result.error = BusFailure("TDO stays low: no chain answers, or it is longer than " +
                                  std::to_string(kMaxChainBits) + " bits");
        return result;
    }
    if (*chain == 0)
        return result; // TDO follows TDI at once: no TAP on the port
    result.irTotal = *irTotal;
    for (int i = 0; i < *irTotal; ++i)
        result.irCapture.push_back(samples[std::size_t(i)]);
    const std::vector<int> lengths = SplitCapture(result.irCapture, std::size_t(*chain));

    // IDCODEs: after a reset each TAP's DR is its IDCODE (first bit 1) or
    // its BYPASS (one bit, 0).
    frame::CellFrames idcodes(frame::CellKind::Jtag);
    Clocks(idcodes, {1, 1, 1, 1, 1, 0, 1, 0, 0}); // Test-Logic-Reset, ... Shift-DR
    Shift(idcodes, 32 * *chain, true, true);
    Clocks(idcodes, {1, 1, 1, 1, 1, 1});
    result.error = RunCellReplies(master, idcodes, replies, count);
    if (result.error)
        return result;
    const Levels bits(replies);
    std::size_t at = 0;
    for (int d = 0; d < *chain; ++d) {
        JtagDevice device;
        device.irLength = lengths.empty() ? 0 : lengths[std::size_t(d)];
        if (at < bits.size() && bits[at]) {
            std::uint32_t id = 0;
            for (int b = 0; b < 32; ++b)
                id |= std::uint32_t(at + std::size_t(b) < bits.size() && bits[at + std::size_t(b)]) << b;
            device.idcode = id;
            at += 32;
        } else {
            at += 1;
        }
        result.devices.push_back(device);
    }
    return result;
}

JedecId JedecOf(std::uint32_t idcode)
{
    return JedecId{int((idcode >> 8) & 0xF) + 1, int((idcode >> 1) & 0x7F), int((idcode >> 12) & 0xFFFF),
                   int(idcode >> 28)};
}

} // namespace ops
