// CardPositionTest.cpp: the card position grammar on the table every face
// shares, its refusal texts and its printed form.
#include <gtest/gtest.h>

#include <set>

#include "rules/CardPosition.h"
#include "tests/rules/CardPositionTable.h"

namespace {

const char *FaultName(PositionFault fault)
{
    switch (fault) {
    case PositionFault::None: return "none";
    case PositionFault::Malformed: return "malformed";
    case PositionFault::OtherDomain: return "domain";
    case PositionFault::OtherFunction: return "function";
    }
    return "?";
}

TEST(CardPosition, ReadsAndRefusesEveryFormOfTheTable)
{
    const auto rows = positions::ReadTable(MASTERTEST_SOURCE_DIR "/tests/rules/card-positions.txt");
    std::set<std::string> kinds;
    for (const auto &row : rows) {
        CardPosition position{0x77, 0x66};
        const PositionFault fault = ReadCardPosition(row.word, position);
        if (positions::Refused(row)) {
            EXPECT_EQ(FaultName(fault), row.gives) << '"' << row.word << '"';
            EXPECT_EQ(position.bus, 0x77u) << "a refused word leaves the position as it was: \"" << row.word << '"';
            EXPECT_EQ(position.slot, 0x66u) << '"' << row.word << '"';
        } else {
            EXPECT_EQ(fault, PositionFault::None) << '"' << row.word << "\": " << FaultName(fault);
            EXPECT_EQ(CardPositionText(position.bus, position.slot), row.gives) << '"' << row.word << '"';
        }
        kinds.insert(positions::Refused(row) ? row.gives : "taken");
    }
    // The table reached every outcome, so a file cut short fails here.
    EXPECT_EQ(kinds, (std::set<std::string>{"taken", "malformed", "domain", "function"}));
}

TEST(CardPosition, SaysWhyAWordIsRefused)
{
    EXPECT_EQ(PositionFaultText(PositionFault::None), "");
    EXPECT_EQ(PositionFaultText(PositionFault::Malformed),
              "a card position is BB:SS in hexadecimal (bus 00-FF, slot 00-1F), as lspci writes and takes it: 0a, "
              "00:0a, 00:0a.0 or 0000:00:0a.0");
    EXPECT_EQ(PositionFaultText(PositionFault::OtherDomain),
              "the console's cards are in PCI domain 0000, the only one its scan looks at");
    EXPECT_EQ(PositionFaultText(PositionFault::OtherFunction),
              "a card is function 0 of its slot, the only one the console's scan looks at");
}

TEST(CardPosition, PrintsTheFormLspciWrites)
{
    const struct {
        std::uint32_t bus, slot;
        const char *text;
    } rows[] = {{0, 0x0A, "00:0a.0"}, {1, 3, "01:03.0"}, {0xFF, 0x1F, "ff:1f.0"}, {0x0B, 0x00, "0b:00.0"}};
    for (const auto &row : rows)
        EXPECT_EQ(CardPositionText(row.bus, row.slot), row.text);
    // What it prints, it reads back.
    for (const auto &row : rows) {
        CardPosition back;
        ASSERT_EQ(ReadCardPosition(row.text, back), PositionFault::None) << row.text;
        EXPECT_EQ(back.bus, row.bus);
        EXPECT_EQ(back.slot, row.slot);
    }
}

} // namespace
