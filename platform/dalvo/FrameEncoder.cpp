// FrameEncoder.cpp: byte lists into frame words, cell by cell.
#include "platform/dalvo/FrameEncoder.h"

#include <algorithm>

namespace dalvo {

namespace {

// Turns byte lists into complete frames of 8-bit cells. Each encoder cuts its input to the frame's
// maximum, puts the cells in bus order through a CellWriter, and calls Finish last, since the
// header needs the final cell count. The caller's array is the only output, and the cut is what
// keeps Put inside it, as Put itself checks no bound.
constexpr std::uint8_t kI2cDataCell = DALVO_CELL_BIT; // + DALVO_CELL_DATA for a 1
// Released and sampled.
constexpr std::uint8_t kI2cListenCell = DALVO_CELL_BIT | DALVO_CELL_RELEASE | DALVO_CELL_SAMPLE | DALVO_CELL_DATA;

// Collects cells into payload words, cell 0 in bits 7-0 of word 2.
class CellWriter {
public:
    explicit CellWriter(FrameWords words) : m_words(words) {}
    void Put(std::uint32_t cell)
    {
        const int word = DALVO_FRAME_HEADER_WORDS + m_count / DALVO_FRAME_CELLS_PER_WORD;
        const int shift = 8 * (m_count % DALVO_FRAME_CELLS_PER_WORD);
        // The first cell of a word clears it, so the caller's array may hold old content and
        // unused cells of the last word stay 0.
        if (shift == 0)
            m_words[std::size_t(word)] = 0;
        m_words[std::size_t(word)] |= (cell & 0xFF) << shift;
        ++m_count;
    }
    // Writes the header and the length word; returns the frame's words.
    int Finish(std::uint32_t kind, int count)
    {
        // Rounded up, so a partly filled last word counts; no cells at all give a payload of 0 and
        // a frame of headers only.
        const int payload = (m_count + DALVO_FRAME_CELLS_PER_WORD - 1) / DALVO_FRAME_CELLS_PER_WORD;
        m_words[0] = (DALVO_FRAME_SIGNATURE << DALVO_FRAME_SIGNATURE_SHIFT) | (kind << DALVO_FRAME_KIND_SHIFT) |
                     std::uint32_t(payload);
        m_words[1] = std::uint32_t(count) & DALVO_FRAME_COUNT_MASK;
        return DALVO_FRAME_HEADER_WORDS + payload;
    }

private:
    FrameWords m_words;
    int m_count = 0;
};

void PutI2cByte(CellWriter &out, std::uint8_t byte)
{
    // Highest bit first, as I2C sends it: 0xA1 goes out as 1,0,1,0,0,0,0,1.
    for (int bit = 7; bit >= 0; --bit)
        out.Put(kI2cDataCell | ((byte >> bit) & 1u));
    // The ninth cell releases the line so that the addressed device can acknowledge, and samples
    // its answer.
    out.Put(kI2cListenCell);
}

} // namespace

int EncodeI2cWrite(std::span<const std::uint8_t> bytes, FrameWords words)
{
    const auto n = std::min<std::size_t>(bytes.size(), DALVO_FRAME_MAX_I2C_WRITE_BYTES);
    CellWriter out(words);
    out.Put(DALVO_CELL_START);
    for (std::size_t i = 0; i < n; ++i)
        PutI2cByte(out, bytes[i]);
    out.Put(DALVO_CELL_STOP);
    return out.Finish(DALVO_FRAME_I2C_WRITE, int(n));
}

int EncodeI2cRead(std::uint8_t address, std::uint32_t count, FrameWords words)
{
    const auto n = std::min<std::uint32_t>(count, DALVO_FRAME_MAX_I2C_READ_BYTES);
    CellWriter out(words);
    out.Put(DALVO_CELL_START);
    PutI2cByte(out, address);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The device drives the data bits, so the master only listens.
        for (int bit = 0; bit < 8; ++bit)
            out.Put(kI2cListenCell);
        // The master acknowledges every byte but the last.
        out.Put(kI2cDataCell | (i + 1 == n ? DALVO_CELL_DATA : 0u));
    }
    out.Put(DALVO_CELL_STOP);
    // The address byte is counted too: a read of 16 bytes gives 17.
    return out.Finish(DALVO_FRAME_I2C_READ, int(n) + 1);
}

int EncodeJtag(std::uint32_t kind, std::span<const std::uint8_t> bytes, FrameWords words)
{
    const auto n = std::min<std::size_t>(bytes.size(), DALVO_FRAME_MAX_JTAG_BYTES);
    CellWriter out(words);
    for (std::size_t i = 0; i < n; ++i) {
        // Lowest bit first, unlike I2C: 0xA1 goes out as 1,0,0,0,0,1,0,1. Only TDI cells are
        // sampled.
        for (int bit = 0; bit < 8; ++bit) {
            const bool one = ((bytes[i] >> bit) & 1) != 0;
            if (kind == DALVO_FRAME_JTAG_TDI)
                out.Put(DALVO_CELL_BIT | DALVO_CELL_SAMPLE | (one ? DALVO_CELL_DATA : 0u));
            else
                out.Put(DALVO_CELL_BIT | DALVO_CELL_DATA | (one ? DALVO_CELL_TMS : 0u)); // TDI idles high
        }
    }
    return out.Finish(kind, int(n));
}

} // namespace dalvo
