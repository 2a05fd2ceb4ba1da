// FuzzBench.h: the simulated bench a fuzz target of a bus job runs on, made
// afresh for each input (the card as a process finds it), its cards opened
// as the tool opens them.
#pragma once

#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "ops/BusRun.h"
#include "ops/Cards.h"
#include "platform/bench/Bench.h"

class FuzzBench {
public:
    explicit FuzzBench(std::string_view value)
    {
        const std::string error = bench::Configure(value);
        FUZZ_CHECK(error.empty(), "the bench is refused: %s", error.c_str());
        m_cards.Start();
    }

    // Master `number` of the first card.
    ops::BusMaster Master(int number)
    {
        const auto master = m_cards.Master(0, number);
        FUZZ_CHECK(master.has_value(), "the card has no master %d", number);
        return ops::BusMaster{*master};
    }

private:
    ops::CardSet m_cards;
};
