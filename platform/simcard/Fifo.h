// Fifo.h: a bounded word FIFO; it never grows past its depth, and takes its
// storage only when the first word arrives.
#pragma once

#include <cstdint>
#include <memory>

namespace bench {

class Fifo {
public:
    explicit Fifo(int depth) : m_depth(depth) {}

    int Level() const { return m_level; }
    int Depth() const { return m_depth; }
    bool Full() const { return m_level == m_depth; }
    bool Empty() const { return m_level == 0; }

    // False when the FIFO is full (the word is not taken).
    bool Push(std::uint32_t word)
    {
        if (Full())
            return false;
        if (!m_storage)
            m_storage = std::make_unique<std::uint32_t[]>(std::size_t(m_depth));
        m_storage[std::size_t((m_head + m_level) % m_depth)] = word;
        ++m_level;
        return true;
    }
    // The oldest word; only when not empty.
    std::uint32_t Front() const { return m_storage[std::size_t(m_head)]; }
    // The word `index` places after the oldest; index < Level().
    std::uint32_t At(int index) const { return m_storage[std::size_t((m_head + index) % m_depth)]; }
    std::uint32_t Pop()
    {
        const std::uint32_t word = Front();
        m_head = (m_head + 1) % m_depth;
        --m_level;
        return word;
    }
    void Clear()
    {
        m_head = 0;
        m_level = 0;
    }

private:
    int m_depth;
    int m_head = 0;
    int m_level = 0;
    std::unique_ptr<std::uint32_t[]> m_storage;
};

} // namespace bench
