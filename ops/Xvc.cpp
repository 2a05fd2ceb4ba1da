// Xvc.cpp: the XVC 1.0 requests parsed from the byte stream, the shifts run
// as JTAG cells through the bus helpers, TCK set through the master's clock.
#include "ops/Xvc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace ops {

namespace {

constexpr std::string_view kGetInfo = "getinfo:";
constexpr std::string_view kSetTck = "settck:";
constexpr std::string_view kShift = "shift:";
constexpr std::uint32_t kNsPerSecond = 1000000000;
// The fastest clock a settck may ask for (a period of 0 ns asks for the
// fastest there is; the master holds it to its own range).
constexpr std::uint32_t kFastestHz = 50000000;

bool Begins(std::string_view word, std::string_view command)
{
    return word.size() <= command.size() && command.substr(0, word.size()) == word;
}

// "shi", "\x00\x01": the bytes of a request word as a person reads them.
std::string Printed(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            text += c;
        } else {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 0xF];
        }
    }
    return text + "\"";
}

std::uint32_t VectorBytes(std::uint32_t bits)
{
    return (bits + 7) / 8;
}

void AppendLe32(std::string &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

} // namespace

void Xvc::Restart()
{
    m_state = State::Command;
    m_command.clear();
    m_numberBytes = 0;
    m_bits = 0;
    m_vectorBytes = 0;
    m_afterShift = false;
    m_cells = frame::CellFrames(frame::CellKind::Jtag);
    m_queued.clear();
    m_counts = {};
    m_error = {};
    // Read once per client; each settck keeps it up to date. A master that
    // cannot tell leaves 0, and each run reads it then (and says what fails).
    m_master.clockHz = 0;
    KnowClock(m_master, frame::CellKind::Jtag);
}

Xvc::Fed Xvc::Feed(std::string_view bytes, std::string &replies)
{
    Fed fed;
    auto stopAt = [&](Stop stop) {
        fed.stop = stop;
        return fed;
    };
    while (fed.used < bytes.size()) {
        const std::string_view rest = bytes.substr(fed.used);
        switch (m_state) {
        case State::Command: {
            m_command += rest[0];
            ++fed.used;
            if (m_command == kGetInfo) {
                m_command.clear();
                m_afterShift = false;
                if (!RunShifts(replies))
                    return stopAt(Stop::Failed);
                replies += "xvcServer_v1.0:" + std::to_string(kXvcMaxVectorBytes) + "\n";
            } else if (m_command == kSetTck || m_command == kShift) {
                m_state = m_command == kShift ? State::BitCount : State::Period;
                m_numberBytes = 0;
            } else if (!Begins(m_command, kGetInfo) && !Begins(m_command, kSetTck) && !Begins(m_command, kShift)) {
                // What came before the request still runs and is answered.
                if (!RunShifts(replies))
                    return stopAt(Stop::Failed);
                std::string why = "unknown request " + Printed(m_command) + " (XVC 1.0 has getinfo:, settck:, shift:)";
                if (m_afterShift)
                    why += ", right after a shift of " + std::to_string(m_bits) + " bits: were its TMS and TDI " +
                           "vectors longer than the " + std::to_string(VectorBytes(m_bits)) + " bytes each its bit " +
                           "count gives?";
                return stopAt(Refuse(std::move(why)));
            }
            break;
        }
        case State::Period:
        case State::BitCount: {
            const std::size_t take = std::min(rest.size(), sizeof m_number - m_numberBytes);
            std::memcpy(m_number + m_numberBytes, rest.data(), take);
            m_numberBytes += take;
            fed.used += take;
            if (m_numberBytes < sizeof m_number)
                break;
            const std::uint32_t value = std::uint32_t(m_number[0]) | std::uint32_t(m_number[1]) << 8 |
                                        std::uint32_t(m_number[2]) << 16 | std::uint32_t(m_number[3]) << 24;
            const bool shift = m_state == State::BitCount;
            m_command.clear();
            m_state = State::Command;
            if (!shift) {
                m_afterShift = false;
                if (!RunShifts(replies) || !SetClock(value, replies))
                    return stopAt(Stop::Failed);
            } else if (!BeginShift(value)) {
                if (!RunShifts(replies))
                    return stopAt(Stop::Failed);
                return stopAt(Refuse("a shift of " + std::to_string(value) + " bits: the largest vector is " +
                                     std::to_string(kXvcMaxVectorBytes) + " bytes (" +
                                     std::to_string(kXvcMaxVectorBytes * 8) + " bits), as getinfo says"));
            }
            break;
        }
        case State::Vectors: {
            const std::size_t take = std::min(rest.size(), m_vectors.size() - m_vectorBytes);
            std::memcpy(m_vectors.data() + m_vectorBytes, rest.data(), take);
            m_vectorBytes += take;
            fed.used += take;
            if (m_vectorBytes == m_vectors.size())
                QueueShift();
            break;
        }
        }
    }
    if (!RunShifts(replies))
        return stopAt(Stop::Failed);
    return fed;
}

bool Xvc::BeginShift(std::uint32_t bits)
{
    if (bits > kXvcMaxVectorBytes * 8)
        return false;
    m_bits = bits;
    m_vectors.resize(2 * std::size_t(VectorBytes(bits)));
    m_vectorBytes = 0;
    m_afterShift = true;
    if (m_vectors.empty())
        QueueShift(); // no clock, no answer
    else
        m_state = State::Vectors;
    return true;
}

void Xvc::QueueShift()
{
    const std::size_t bytes = VectorBytes(m_bits);
    m_cells.JtagShift(std::span(m_vectors).first(bytes), std::span(m_vectors).subspan(bytes), m_bits);
    m_queued.push_back(m_bits);
    m_state = State::Command;
    m_vectorBytes = 0;
}

bool Xvc::RunShifts(std::string &replies)
{
    if (m_queued.empty())
        return true;
    std::uint64_t bits = 0;
    for (const std::uint32_t shift : m_queued)
        bits += shift;
    std::size_t samples = 0;
    Failure error = bits == 0 ? Failure{} : RunCellReplies(m_master, m_cells, m_replies, samples);
    const std::size_t shifts = m_queued.size();
    m_cells = frame::CellFrames(frame::CellKind::Jtag);
    m_queued.swap(m_shifted);
    m_queued.clear();
    if (error)
        return Fail(std::move(error));
    if (samples != bits)
        return Fail(BusFailure("the bus gave " + std::to_string(samples) + " samples for " + std::to_string(bits) +
                               " clocks"));
    // The TDO bytes straight from the reply words (a JTAG word holds its
    // samples first in bit 0): each shift's bytes begin with its first clock.
    std::size_t word = 0;
    int used = 0; // samples of m_replies[word] taken
    const auto take = [&](int count) {
        std::uint32_t value = 0;
        for (int got = 0; got < count;) {
            const std::uint32_t reply = m_replies[word];
            const int held = frame::CellFrames::SampleCount(reply);
            const int step = std::min(count - got, held - used);
            value |= ((reply >> used) & ((1u << step) - 1)) << got;
            got += step;
            used += step;
            if (used == held) {
                ++word;
                used = 0;
            }
        }
        return value;
    };
    for (const std::uint32_t shift : m_shifted)
        for (std::uint32_t bit = 0; bit < shift; bit += 8)
            replies += char(take(int(std::min<std::uint32_t>(8, shift - bit))));
    m_counts.shifts += shifts;
    m_counts.bits += bits;
    m_counts.runs += bits != 0 ? 1 : 0;
    return true;
}

bool Xvc::SetClock(std::uint32_t periodNs, std::string &replies)
{
    // The nearest clock to the period; one slower than 1 Hz asks for the
    // slowest, and the master holds both ends to its range.
    std::uint32_t hz = periodNs == 0 ? kFastestHz : std::uint32_t((std::uint64_t(kNsPerSecond) + periodNs / 2) / periodNs);
    hz = std::clamp<std::uint32_t>(hz, 1, kFastestHz);
    std::uint32_t heldHz = 0;
    if (Failure error = BusClock(m_master.target, frame::CellKind::Jtag, hz, heldHz))
        return Fail(Prefixed("settck: ", std::move(error)));
    if (heldHz == 0)
        return Fail(BusFailure("settck: the master gave a TCK clock of 0 Hz"));
    m_master.clockHz = heldHz;
    AppendLe32(replies, std::uint32_t((std::uint64_t(kNsPerSecond) + heldHz / 2) / heldHz));
    return true;
}

std::string Xvc::MidRequestText() const
{
    switch (m_state) {
    case State::Command: return "a request begun with " + Printed(m_command);
    case State::Period: return "a settck: with " + std::to_string(m_numberBytes) + " of its 4 period bytes";
    case State::BitCount: return "a shift: with " + std::to_string(m_numberBytes) + " of its 4 bit-count bytes";
    case State::Vectors:
        return "a shift of " + std::to_string(m_bits) + " bits with " + std::to_string(m_vectorBytes) + " of its " +
               std::to_string(m_vectors.size()) + " TMS and TDI bytes";
    }
    return {};
}

bool Xvc::Fail(Failure error)
{
    m_error = std::move(error);
    return false;
}

Xvc::Stop Xvc::Refuse(std::string error)
{
    m_error = BusFailure(std::move(error));
    return Stop::Refused;
}

} // namespace ops
