// OpsBench.h: what the tests of ops/ share: a fresh simulated bench with the
// journal on, its cards opened as the tool opens them, and the journal's
// lines or function names since.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ops/Cards.h"
#include "platform/bench/Bench.h"

namespace opstest {

class OpsBench : public testing::Test {
protected:
    void TearDown() override { bench::ResetForTests(); }

    // The bench `value` describes (MASTERTEST_BENCH grammar), its cards
    // opened; the journal starts empty afterwards.
    void Start(std::string_view value = "", const ops::OpenSteps &steps = {})
    {
        bench::ResetForTests();
        ASSERT_EQ(bench::Configure(value), "");
        bench::EnableJournal(true);
        cards_.Start(steps);
        bench::ClearJournal();
    }

    // Master `number` of card `index`; fails the test when there is none.
    ops::MasterRef Master(int index, int number)
    {
        const std::optional<ops::MasterRef> master = cards_.Master(index, number);
        EXPECT_TRUE(master.has_value());
        return master.value_or(ops::MasterRef{});
    }

    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (const bench::Call &call : bench::Journal())
            lines.push_back(call.line);
        return lines;
    }

    static std::vector<std::string> Functions()
    {
        std::vector<std::string> names;
        for (const bench::Call &call : bench::Journal())
            names.push_back(call.function);
        return names;
    }

    ops::CardSet cards_;
};

} // namespace opstest
