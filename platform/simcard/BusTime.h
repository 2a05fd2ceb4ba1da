// BusTime.h: the time a simulated card's buses run on: nanoseconds of the
// monotonic clock, or of a test clock that stands still until a test moves
// it; and whether the card's buses take time at all.
#pragma once

#include <cstdint>

namespace bench {

class BusTime {
public:
    // Instant buses: every frame runs the moment the engine meets it and
    // devices take no time of their own.
    bool Timed() const { return m_timed; }
    void SetTimed(bool timed) { m_timed = timed; }
    std::int64_t Now() const;

    // Tests: the clock of every card stands still (at the moment of the
    // call) until Advance moves it; Release gives the monotonic clock back.
    static void Freeze();
    static void Advance(std::int64_t nanoseconds);
    static void Release();

private:
    bool m_timed = false;
};

} // namespace bench
