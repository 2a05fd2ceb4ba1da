// Waveform.cpp: the cells of each frame played as line levels, the samples
// put back where they were taken, and the marks an engineer reads.
#include "decode/Waveform.h"

#include <cstdio>

#include "devices/DalvoFrame.h"
#include "rules/CellFrames.h"

namespace decode {

namespace {

constexpr int kQuarters = 4; // per cell

bool IsI2c(std::uint32_t kind)
{
    return kind == DALVO_FRAME_I2C_WRITE || kind == DALVO_FRAME_I2C_READ || kind == DALVO_FRAME_I2C_CELLS;
}

// One frame's cells with, per cell, the level its sample gave ('x' none).
struct FrameCells {
    std::uint32_t kind = DALVO_FRAME_I2C_WRITE;
    std::vector<std::uint8_t> cells;
};

// The frame at words[at], or false when none starts there.
bool ReadFrame(std::span<const std::uint32_t> words, std::size_t at, FrameCells &out, std::size_t &length)
{
    const std::uint32_t header = words[at];
    const std::uint32_t kind = (header >> DALVO_FRAME_KIND_SHIFT) & DALVO_FRAME_KIND_MASK;
    const std::uint32_t payload = header & DALVO_FRAME_PAYLOAD_MASK;
    if ((header >> DALVO_FRAME_SIGNATURE_SHIFT) != DALVO_FRAME_SIGNATURE || kind < DALVO_FRAME_I2C_WRITE ||
        kind > DALVO_FRAME_JTAG_CELLS || payload > DALVO_FRAME_MAX_PAYLOAD_WORDS ||
        at + frame::kHeaderWords + payload > words.size())
        return false;
    out.kind = kind;
    out.cells.clear();
    const bool cellFrame = out.kind == DALVO_FRAME_I2C_CELLS || out.kind == DALVO_FRAME_JTAG_CELLS;
    const std::uint32_t counted = (words[at + 1] >> DALVO_FRAME_CELLS_SHIFT) & DALVO_FRAME_CELLS_MASK;
    for (std::uint32_t i = 0; i < payload * frame::kCellsPerWord; ++i) {
        const std::uint8_t cell = std::uint8_t(words[at + frame::kHeaderWords + i / 4] >> (8 * (i % 4)));
        if (cellFrame ? i >= counted : cell == frame::kPad)
            break;
        out.cells.push_back(cell);
    }
    length = frame::kHeaderWords + payload;
    return true;
}

bool Sampled(std::uint8_t cell)
{
    return (cell & frame::kCellTypeMask) == frame::kBit && (cell & frame::kSample) != 0;
}

// The cells whose samples one receiver word gives back, in the order the
// word holds them.
struct SampleGroup {
    std::vector<std::size_t> cells;
};

// A frame's groups, in the order the master gives their words back: the
// console's kinds, one per I2C byte slot or JTAG byte that samples; a cell
// frame, one per 16 samples or per sample marked as a group's end, and one
// for the samples left at its end.
std::vector<SampleGroup> GroupsOf(const FrameCells &frame)
{
    std::vector<SampleGroup> groups;
    const std::size_t n = frame.cells.size();
    if (frame.kind == DALVO_FRAME_I2C_CELLS || frame.kind == DALVO_FRAME_JTAG_CELLS) {
        SampleGroup open;
        for (std::size_t i = 0; i < n; ++i) {
            if (!Sampled(frame.cells[i]))
                continue;
            open.cells.push_back(i);
            if (open.cells.size() == std::size_t(frame::kGroupSamples) || (frame.cells[i] & frame::kEndGroup) != 0) {
                groups.push_back(std::move(open));
                open = {};
            }
        }
        if (!open.cells.empty())
            groups.push_back(std::move(open));
        return groups;
    }
    const bool i2c = IsI2c(frame.kind);
    const std::size_t size = i2c ? frame::kI2cSlotCells : DALVO_FRAME_JTAG_BYTE_CELLS;
    // An I2C frame of the console starts with START.
    for (std::size_t start = i2c ? 1 : 0; start < n; start += size) {
        SampleGroup group;
        for (std::size_t i = start; i < start + size && i < n; ++i)
            if (Sampled(frame.cells[i]))
                group.cells.push_back(i);
        if (!group.cells.empty())
            groups.push_back(std::move(group));
    }
    return groups;
}

// The levels each cell's sample gave ('x' where not known), taking one
// reply from `replies` per group in order. A reply not known, or not of the
// kind its group gives back, leaves that group unknown.
std::vector<char> SampleLevels(const FrameCells &frame, std::span<const Reply> replies, std::size_t &next)
{
    std::vector<char> levels(frame.cells.size(), 'x');
    const bool cellFrame = frame.kind == DALVO_FRAME_I2C_CELLS || frame.kind == DALVO_FRAME_JTAG_CELLS;
    const bool i2c = IsI2c(frame.kind);
    const std::uint32_t mask = cellFrame ? DALVO_RX_TAG_MASK : i2c ? DALVO_RX_I2C_TAG_MASK : DALVO_RX_JTAG_TAG_MASK;
    const std::uint32_t tag = cellFrame ? (i2c ? DALVO_RX_I2C_CELLS_TAG : DALVO_RX_JTAG_CELLS_TAG)
                                        : (i2c ? DALVO_RX_I2C_TAG : DALVO_RX_JTAG_TAG);
    for (const SampleGroup &group : GroupsOf(frame)) {
        const Reply reply = next < replies.size() ? replies[next] : std::nullopt;
        ++next;
        if (!reply || (*reply & mask) != tag)
            continue;
        const std::uint32_t word = *reply;
        if (cellFrame) {
            const int count = int((word >> DALVO_RX_SAMPLE_COUNT_SHIFT) & DALVO_RX_SAMPLE_COUNT_MASK);
            for (int s = 0; s < count && std::size_t(s) < group.cells.size(); ++s)
                levels[group.cells[std::size_t(s)]] = ((word >> (i2c ? count - 1 - s : s)) & 1) != 0 ? '1' : '0';
            continue;
        }
        const std::size_t size = i2c ? frame::kI2cSlotCells : DALVO_FRAME_JTAG_BYTE_CELLS;
        for (const std::size_t i : group.cells) {
            const std::size_t bit = (i - (i2c ? 1 : 0)) % size;
            const int shift = i2c ? (bit == 8 ? 8 : 7 - int(bit)) : int(bit);
            levels[i] = ((word >> shift) & 1) != 0 ? '1' : '0';
        }
    }
    return levels;
}

// The frames that start in `words`, in order; words that start none are
// passed over.
std::vector<FrameCells> FramesOf(std::span<const std::uint32_t> words)
{
    std::vector<FrameCells> frames;
    for (std::size_t at = 0; at < words.size();) {
        FrameCells frame;
        std::size_t length = 0;
        if (!ReadFrame(words, at, frame, length)) {
            ++at;
            continue;
        }
        frames.push_back(std::move(frame));
        at += length;
    }
    return frames;
}

std::string Hex2(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

class Player {
public:
    explicit Player(Waveform &wave) : m_wave(wave)
    {
        const bool i2c = wave.bus == WaveBus::I2c;
        wave.signals = i2c ? std::vector<std::string>{"scl", "sda"}
                           : std::vector<std::string>{"tck", "tms", "tdi", "tdo"};
        // Idle lines: I2C released high; TCK low, TMS and TDI high, TDO unknown.
        m_levels = i2c ? std::vector<char>{'1', '1'} : std::vector<char>{'0', '1', '1', 'x'};
        for (int s = 0; s < int(m_levels.size()); ++s)
            wave.edges.push_back({0, s, m_levels[std::size_t(s)]});
    }

    void Play(const FrameCells &frame, const std::vector<char> &levels)
    {
        if (frame.kind != DALVO_FRAME_I2C_CELLS)
            m_passing = false;
        for (std::size_t i = 0; i < frame.cells.size(); ++i) {
            const std::uint8_t cell = frame.cells[i];
            if (m_wave.bus == WaveBus::I2c && m_passing) {
                // After a NACK that ends the transfer the master has sent
                // STOP and passes over the cells up to the transfer's own.
                m_passing = cell != frame::kStop;
                continue;
            }
            if (m_wave.bus == WaveBus::I2c)
                PlayI2c(cell, levels[i]);
            else
                PlayJtag(cell, levels[i]);
            m_quarter += kQuarters;
            if (m_wave.bus == WaveBus::I2c && frame.kind == DALVO_FRAME_I2C_CELLS && Sampled(cell) &&
                (cell & frame::kStopOnNack) != 0 && levels[i] == '1') {
                PlayI2c(frame::kStop, 'x');
                m_quarter += kQuarters;
                m_passing = true;
            }
        }
        m_wave.quarters = m_quarter;
    }

    void Finish()
    {
        if (m_wave.bus == WaveBus::Jtag && m_stateQuarter < m_quarter)
            Mark(WaveMark::Type::State, m_stateQuarter, m_quarter - m_stateQuarter, kStateNames[m_state]);
    }

private:
    enum { kScl = 0, kSda = 1, kTck = 0, kTms = 1, kTdi = 2, kTdo = 3 };

    void Set(std::int64_t quarter, int signal, char level)
    {
        if (m_levels[std::size_t(signal)] == level)
            return;
        m_levels[std::size_t(signal)] = level;
        m_wave.edges.push_back({quarter, signal, level});
    }

    void Mark(WaveMark::Type type, std::int64_t quarter, std::int64_t span, std::string text)
    {
        m_wave.marks.push_back({type, quarter, span, std::move(text)});
    }

    void PlayI2c(std::uint8_t cell, char sample)
    {
        const std::int64_t q = m_quarter;
        const std::uint8_t type = cell & frame::kCellTypeMask;
        if (type == frame::kStart) {
            const bool idle = m_levels[kScl] == '1' && m_levels[kSda] == '1';
            if (!idle) {
                Set(q, kScl, '0');
                Set(q + 1, kSda, '1');
                Set(q + 2, kScl, '1');
            }
            Set(q + 3, kSda, '0');
            Mark(m_open ? WaveMark::Type::RepeatedStart : WaveMark::Type::Start, q, kQuarters, m_open ? "Sr" : "S");
            m_open = true;
            m_bits = 0;
            m_firstByte = true;
        } else if (type == frame::kStop) {
            Set(q, kScl, '0');
            Set(q + 1, kSda, '0');
            Set(q + 2, kScl, '1');
            Set(q + 3, kSda, '1');
            Mark(WaveMark::Type::Stop, q, kQuarters, "P");
            m_open = false;
            m_bits = 0;
        } else if (type == frame::kBit) {
            const bool released = (cell & (frame::kRelease | frame::kData)) != 0;
            const char level = !released ? '0' : (cell & frame::kSample) != 0 ? sample : '1';
            Set(q, kScl, '0');
            Set(q + 1, kSda, level);
            Set(q + 2, kScl, '1');
            if (m_bits < 8) {
                if (m_bits == 0) {
                    m_byteQuarter = q;
                    m_byte = 0;
                    m_byteKnown = true;
                }
                m_byte = m_byte << 1 | (level == '1' ? 1 : 0);
                m_byteKnown = m_byteKnown && level != 'x';
                if (++m_bits == 8) {
                    std::string text = m_byteKnown ? Hex2(m_byte) : "??";
                    // The address byte as the frame holds it, as the decoder writes it.
                    if (m_firstByte && m_byteKnown)
                        text += (m_byte & 1) != 0 ? " R" : " W";
                    Mark(WaveMark::Type::Byte, m_byteQuarter, 8 * kQuarters, text);
                    m_firstByte = false;
                }
            } else {
                Mark(level == '0' ? WaveMark::Type::Ack : WaveMark::Type::Nack, q, kQuarters,
                     level == '0' ? "ACK" : level == '1' ? "NACK" : "ACK?");
                m_bits = 0;
            }
        }
    }

    void PlayJtag(std::uint8_t cell, char sample)
    {
        if ((cell & frame::kCellTypeMask) != frame::kBit)
            return;
        const std::int64_t q = m_quarter;
        const bool tms = (cell & frame::kTms) != 0;
        Set(q, kTck, '0');
        Set(q, kTms, tms ? '1' : '0');
        Set(q, kTdi, (cell & frame::kData) != 0 ? '1' : '0');
        Set(q, kTdo, (cell & frame::kSample) != 0 ? sample : 'x');
        if ((cell & frame::kNoClock) != 0)
            return;
        Set(q + 2, kTck, '1');
        const int next = kNextState[m_state][tms ? 1 : 0];
        if (next != m_state) {
            Mark(WaveMark::Type::State, m_stateQuarter, q + kQuarters - m_stateQuarter, kStateNames[m_state]);
            m_stateQuarter = q + kQuarters;
            m_state = next;
        }
    }

    // The TAP controller's states, named as sigrok's jtag decoder names them.
    static constexpr const char *kStateNames[16] = {
        "TEST-LOGIC-RESET", "RUN-TEST/IDLE", "SELECT-DR-SCAN", "CAPTURE-DR", "SHIFT-DR", "EXIT1-DR",
        "PAUSE-DR",         "EXIT2-DR",      "UPDATE-DR",      "SELECT-IR-SCAN", "CAPTURE-IR", "SHIFT-IR",
        "EXIT1-IR",         "PAUSE-IR",      "EXIT2-IR",       "UPDATE-IR"};
    // Next state for TMS 0 and TMS 1.
    static constexpr int kNextState[16][2] = {{1, 0},  {1, 2},  {3, 9},   {4, 5},  {4, 5},  {6, 8},
                                              {6, 7},  {4, 8},  {1, 2},   {10, 0}, {11, 12}, {11, 12},
                                              {13, 15}, {13, 14}, {11, 15}, {1, 2}};

    Waveform &m_wave;
    std::vector<char> m_levels;
    std::int64_t m_quarter = 0;
    // I2C
    bool m_open = false;
    bool m_passing = false; // a NACK ended the transfer: cells up to its STOP do not run
    bool m_firstByte = false;
    int m_bits = 0;
    unsigned m_byte = 0;
    bool m_byteKnown = true;
    std::int64_t m_byteQuarter = 0;
    // JTAG: a reset port starts in Test-Logic-Reset.
    int m_state = 0;
    std::int64_t m_stateQuarter = 0;
};

} // namespace

std::size_t RepliesOf(std::span<const std::uint32_t> sent)
{
    std::size_t replies = 0;
    for (const FrameCells &frame : FramesOf(sent))
        replies += GroupsOf(frame).size();
    return replies;
}

Waveform WaveformOfReplies(std::span<const std::uint32_t> sent, std::span<const Reply> replies, std::uint32_t clockHz)
{
    const std::vector<FrameCells> frames = FramesOf(sent);
    Waveform wave;
    wave.bus = frames.empty() || IsI2c(frames[0].kind) ? WaveBus::I2c : WaveBus::Jtag;
    wave.clockHz = clockHz != 0 ? clockHz : wave.bus == WaveBus::I2c ? kI2cClockHz : kTckClockHz;
    Player player(wave);
    std::size_t next = 0;
    for (const FrameCells &frame : frames) {
        // Every frame takes its replies, so the other bus's do not shift ours.
        const std::vector<char> levels = SampleLevels(frame, replies, next);
        if ((wave.bus == WaveBus::I2c) == IsI2c(frame.kind))
            player.Play(frame, levels);
    }
    player.Finish();
    return wave;
}

Waveform WaveformOf(std::span<const std::uint32_t> sent, std::span<const std::uint32_t> received, std::uint32_t clockHz)
{
    const std::vector<Reply> replies(received.begin(), received.end());
    return WaveformOfReplies(sent, replies, clockHz);
}

} // namespace decode
