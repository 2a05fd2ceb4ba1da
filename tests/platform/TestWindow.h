// TestWindow.h: a register window for tests: BAR0 and BAR2 of a 9030 card
// as plain memory filled with one value, registers stuck at a value, writes
// kept or dropped, and a log of every access the card saw.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/card/RegisterWindow.h"

// For a read, value is what the caller was given; for a write, what it asked to store, even if the
// card dropped it.
struct Access {
    bool write;
    std::uint32_t bar;
    std::uint32_t offset;
    std::uint32_t value;
    bool operator==(const Access &) const = default;
};

struct TestCard {
    // Sizes are in bytes, one element per 32-bit register: 0x80 / 4 makes 32 words, 0x2000 / 4
    // makes 2048.
    explicit TestCard(std::uint32_t fill = 0, bool keepWrites = true)
        : bar0(0x80 / 4, fill), bar2(0x2000 / 4, fill), keepWrites(keepWrites)
    {
    }
    std::vector<std::uint32_t> bar0;
    std::vector<std::uint32_t> bar2;
    bool keepWrites;
    // Keyed by byte offset. An entry overrides reads only: a kept write still lands in the memory
    // beneath and shows once the entry is erased.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> stuck; // (bar, offset) -> what it reads
    std::vector<Access> accesses;
};

class TestWindow final : public bench::RegisterWindow {
public:
    explicit TestWindow(std::shared_ptr<TestCard> card) : m_card(std::move(card)) {}

    std::uint32_t BarSize(std::uint32_t bar) const override
    {
        return bar == 0 ? std::uint32_t(m_card->bar0.size() * 4) : bar == 2 ? std::uint32_t(m_card->bar2.size() * 4) : 0;
    }
    // The byte offset must lie below BarSize(bar); offset 0x200 reads element 128.
    PlxStatus Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value) override
    {
        const auto stuck = m_card->stuck.find({bar, offset});
        value = stuck != m_card->stuck.end() ? stuck->second : Bar(bar)[offset / 4];
        m_card->accesses.push_back({false, bar, offset, value});
        return PLX_STATUS_OK;
    }
    PlxStatus Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) override
    {
        if (m_card->keepWrites)
            Bar(bar)[offset / 4] = value;
        // Logged outside the condition, so a dropped write still appears in accesses.
        m_card->accesses.push_back({true, bar, offset, value});
        return PLX_STATUS_OK;
    }
    // The offset stays put, as at a FIFO port: three words log three reads of one register.
    PlxStatus ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words) override
    {
        for (std::uint32_t &word : words)
            Read32(bar, offset, word);
        return PLX_STATUS_OK;
    }
    // Each word overwrites the one before, so kept writes leave only the last; an empty span logs
    // nothing.
    PlxStatus WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) override
    {
        for (const std::uint32_t word : words)
            Write32(bar, offset, word);
        return PLX_STATUS_OK;
    }

private:
    std::vector<std::uint32_t> &Bar(std::uint32_t bar) { return bar == 0 ? m_card->bar0 : m_card->bar2; }

    std::shared_ptr<TestCard> m_card;
};
