// CellFrames.h: the builder of cell frames (docs/frames.md, "Cell frames"): a
// job appends bus events, the builder cuts them into frames of at most 256
// words, counts the replies each frame gives and reads them back as the
// samples in bus order.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "devices/DalvoFrame.h"

namespace frame {

enum class CellKind : std::uint8_t { I2c = DALVO_FRAME_I2C_CELLS, Jtag = DALVO_FRAME_JTAG_CELLS };

// The format's constants, in the types the builder works in.
using namespace dalvo::frame;

class CellFrames {
public:
    // `maxWords` (3-256) bounds each frame, header included.
    explicit CellFrames(CellKind kind, int maxWords = kMaxWords)
        : m_kind(kind), m_maxCells((std::min(std::max(maxWords, kHeaderWords + 1), kMaxWords) - kHeaderWords) * kCellsPerWord)
    {
    }

    // Appends cells that stay together in one frame: a cut never falls
    // inside one call. False (nothing appended) for more than one frame
    // holds or a cell this kind does not take (CellFault names it).
    bool Append(std::span<const std::uint8_t> cells)
    {
        if (int(cells.size()) > m_maxCells || !CellsFit(cells))
            return false;
        if (RepliesAfter(Group{}, 0, cells) > kMaxReplies)
            return false;
        if (m_frameCells + int(cells.size()) > m_maxCells || RepliesAfter(m_group, m_frameReplies, cells) > kMaxReplies)
            Cut();
        for (std::uint8_t cell : cells)
            Put(cell);
        return true;
    }
    bool Append(std::uint8_t cell) { return Append(std::span(&cell, 1)); }

    // I2C helpers. A byte the master writes: eight driven cells, then the
    // acknowledge slot released and sampled alone (reply `1E01000a`, a = 1
    // for NACK) and marked stop-on-NACK: a NACK there ends the transfer
    // with STOP at once, as every I2C adapter does. A byte the master reads:
    // eight released, sampled cells (one reply of 8 samples, the byte),
    // then its ACK or NACK.
    bool I2cStart() { return Append(kStart); }
    bool I2cStop() { return Append(kStop); }
    bool I2cWriteByte(std::uint8_t byte) { return Append(I2cWriteCells(byte)); }
    bool I2cReadByte(bool ack) { return Append(I2cReadCells(ack)); }
    // The nine cells of those slots, for a job that keeps several together.
    using I2cSlot = std::array<std::uint8_t, kI2cSlotCells>;
    static I2cSlot I2cWriteCells(std::uint8_t byte)
    {
        I2cSlot cells;
        for (int bit = 0; bit < 8; ++bit)
            cells[std::size_t(bit)] = std::uint8_t(kBit | ((byte >> (7 - bit)) & 1));
        cells[8] = kBit | kRelease | kSample | kData | kEndGroup | kStopOnNack;
        return cells;
    }
    static I2cSlot I2cReadCells(bool ack)
    {
        I2cSlot cells;
        for (int bit = 0; bit < 8; ++bit)
            cells[std::size_t(bit)] = kBit | kRelease | kSample | kData | (bit == 7 ? kEndGroup : 0);
        cells[8] = std::uint8_t(kBit | (ack ? 0 : kData));
        return cells;
    }

    // JTAG helpers: one TCK cycle with TMS and TDI, TDO sampled before the
    // rising edge when `sample`; or TDO sampled with no clock.
    bool JtagClock(bool tms, bool tdi, bool sample, bool endGroup = false)
    {
        return Append(std::uint8_t(kBit | (tms ? kTms : 0) | (tdi ? kData : 0) | (sample ? kSample : 0) |
                                   (sample && endGroup ? kEndGroup : 0)));
    }
    bool JtagSampleTdo(bool tms, bool tdi, bool endGroup = false)
    {
        return Append(std::uint8_t(kBit | kNoClock | kSample | (tms ? kTms : 0) | (tdi ? kData : 0) |
                                   (endGroup ? kEndGroup : 0)));
    }

    // A shift of `bits` TCK cycles, cycle i with bit i % 8 of byte i / 8 of
    // `tms` and `tdi`, TDO sampled in each (XVC's vectors). The clocks are
    // independent: frames are cut between any two, each filled to the brim.
    // False (nothing appended) for a JTAG builder's vectors shorter than
    // `bits`, or an I2C builder.
    bool JtagShift(std::span<const std::uint8_t> tms, std::span<const std::uint8_t> tdi, std::size_t bits)
    {
        if (m_kind != CellKind::Jtag || tms.size() * 8 < bits || tdi.size() * 8 < bits)
            return false;
        // A frame of sampled clocks gives one reply per group: never more
        // than a frame takes.
        static_assert(kMaxCells / kGroupSamples + 1 <= kMaxReplies);
        for (std::size_t i = 0; i < bits; ++i) {
            if (m_frameCells == m_maxCells)
                Cut();
            Put(std::uint8_t(kBit | kSample | ((tms[i / 8] >> (i % 8)) & 1 ? kTms : 0) |
                             ((tdi[i / 8] >> (i % 8)) & 1 ? kData : 0)));
        }
        return true;
    }

    CellKind Kind() const { return m_kind; }

    // Ends the frame being built (its open group closes). The frames so far,
    // each whole, in order; the builder starts afresh.
    std::vector<std::vector<std::uint32_t>> Take()
    {
        Cut();
        auto frames = std::move(m_frames);
        m_frames.clear();
        return frames;
    }
    // Samples of each reply word, in order, over every frame built so far
    // (Take keeps them): what the master's replies must show.
    const std::vector<int> &ReplySamples() const { return m_replySamples; }

    // The cell this builder's kind refuses, or "" for a cell it takes.
    std::string_view CellFault(std::uint8_t cell) const
    {
        const std::uint8_t type = cell & kCellTypeMask;
        if (type == kPad)
            return "a pad is no event";
        if (type != kBit && (cell & ~kCellTypeMask) != 0)
            return "START and STOP carry no flags";
        if (type != kBit)
            return m_kind == CellKind::I2c ? "" : "START and STOP belong to I2C";
        if ((cell & kEndGroup) != 0 && (cell & kSample) == 0)
            return "E without S";
        if (m_kind == CellKind::I2c) {
            if ((cell & kStopOnNack) != 0 && (cell & kSample) == 0)
                return "K without S";
            return (cell & kTms) != 0 ? "TMS belongs to JTAG" : "";
        }
        return (cell & kRelease) != 0 ? "R belongs to I2C" : "";
    }

    // Unpacks reply words into their samples in bus order (true = high),
    // appended to `out`; samples the master passed over after a NACK read
    // high, as the master gives them. Returns "" or what is wrong with a
    // word.
    static std::string_view Samples(CellKind kind, std::span<const std::uint32_t> replies, std::vector<bool> &out)
    {
        // The words are checked first and the samples of those before a
        // bad one put in at once (a thousand samples pushed one at a time
        // cost more than the rest of a short job's host work).
        std::size_t good = 0;
        std::size_t total = 0;
        const std::string_view fault = CheckReplies(kind, replies, good, total);
        // Only the high samples are set: the rest read low from the resize.
        std::size_t at = out.size();
        out.resize(at + total);
        for (const std::uint32_t word : replies.first(good)) {
            const int n = SampleCount(word);
            for (std::uint32_t high = word & ((1u << n) - 1); high != 0; high &= high - 1) {
                const int bit = std::countr_zero(high);
                out[at + std::size_t(kind == CellKind::I2c ? n - 1 - bit : bit)] = true;
            }
            at += std::size_t(n);
        }
        return fault;
    }
    // Checks reply words as Samples reads them: `good` words before the
    // first that is wrong (all when "" is returned), holding `samples`
    // samples.
    static std::string_view CheckReplies(CellKind kind, std::span<const std::uint32_t> replies, std::size_t &good,
                                         std::size_t &samples)
    {
        const std::uint32_t tag = kind == CellKind::I2c ? DALVO_RX_I2C_CELLS_TAG : DALVO_RX_JTAG_CELLS_TAG;
        samples = 0;
        for (good = 0; good < replies.size(); ++good) {
            const std::uint32_t word = replies[good];
            const int n = SampleCount(word);
            if ((word & DALVO_RX_TAG_MASK) != tag)
                return "a reply word without the cell frame's tag";
            if (n < 1 || n > kGroupSamples || (word & 0x00E00000 & ~kPassedOver) != 0 || (word & DALVO_RX_SAMPLES_MASK) >> n != 0)
                return "a reply word with a wrong sample count";
            samples += std::size_t(n);
        }
        return {};
    }
    // The samples a reply word holds.
    static int SampleCount(std::uint32_t word)
    {
        return int((word >> DALVO_RX_SAMPLE_COUNT_SHIFT) & DALVO_RX_SAMPLE_COUNT_MASK);
    }

private:
    // A sample group as the master keeps it.
    struct Group {
        int samples = 0;
        // Takes one cell; true when it closes the group (a reply).
        bool Take(std::uint8_t cell)
        {
            if ((cell & kCellTypeMask) != kBit || (cell & kSample) == 0)
                return false;
            if (++samples < kGroupSamples && (cell & kEndGroup) == 0)
                return false;
            samples = 0;
            return true;
        }
    };

    // Replies of the frame if it ended after `cells`.
    static int RepliesAfter(Group group, int replies, std::span<const std::uint8_t> cells)
    {
        for (std::uint8_t cell : cells)
            replies += group.Take(cell) ? 1 : 0;
        return replies + (group.samples > 0 ? 1 : 0);
    }

    bool CellsFit(std::span<const std::uint8_t> cells) const
    {
        for (std::uint8_t cell : cells)
            if (!CellFault(cell).empty())
                return false;
        return true;
    }

    void Put(std::uint8_t cell)
    {
        const int before = m_group.samples;
        if (m_group.Take(cell)) {
            m_replySamples.push_back(before + 1);
            ++m_frameReplies;
        }
        m_cells.push_back(cell);
        ++m_frameCells;
    }

    void Cut()
    {
        if (m_frameCells == 0)
            return;
        if (m_group.samples > 0) {
            m_replySamples.push_back(m_group.samples);
            ++m_frameReplies;
            m_group.samples = 0;
        }
        const int payload = (m_frameCells + kCellsPerWord - 1) / kCellsPerWord;
        std::vector<std::uint32_t> words(std::size_t(kHeaderWords + payload), 0);
        words[0] = DALVO_FRAME_SIGNATURE << DALVO_FRAME_SIGNATURE_SHIFT | std::uint32_t(m_kind) << DALVO_FRAME_KIND_SHIFT |
                   std::uint32_t(payload);
        words[1] = std::uint32_t(m_frameReplies) | std::uint32_t(m_frameCells) << DALVO_FRAME_CELLS_SHIFT;
        for (int i = 0; i < m_frameCells; ++i)
            words[std::size_t(kHeaderWords + i / kCellsPerWord)] |= std::uint32_t{m_cells[std::size_t(i)]}
                                                                     << (8 * (i % kCellsPerWord));
        m_frames.push_back(std::move(words));
        m_cells.clear();
        m_frameCells = 0;
        m_frameReplies = 0;
    }

    CellKind m_kind;
    int m_maxCells;
    std::vector<std::uint8_t> m_cells; // of the frame being built
    int m_frameCells = 0;
    int m_frameReplies = 0;
    Group m_group;
    std::vector<std::vector<std::uint32_t>> m_frames;
    std::vector<int> m_replySamples;
};

} // namespace frame
