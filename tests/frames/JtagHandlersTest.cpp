// JtagHandlersTest.cpp: the four JTAG buttons on the real dialog, checked
// through the bench journal, frame word 1 and the frame text.
#include <gtest/gtest.h>

#include "devices/Dalvo.h"
#include "dialog/ControlIds.h"
#include "frames/BufferRef.h"
#include "frames/FrameWords.h"
#include "rules/HexText.h"
#include "tests/frames/FrameDialogFixture.h"

namespace {

// Runs the four JTAG buttons against several lists and checks the calls, their arguments and the
// resulting frame. All four take their bytes from the one JTAG text box; two only convert them,
// while the other two first write them to the master's TDI or TMS buffer. Both kinds end in the
// same frame state, so one table of buttons and one of lists cover every pairing. Separate tests
// look at the master's buffers and at a card that is not open.
constexpr char kMaster1[] = "{card@00:0A/m1, 0x0}";

using Conversion = std::int32_t (*)(const std::uint8_t *, std::uint32_t *, std::int32_t);

// One row per button; the conversion is held both as a name, to find its call in the journal, and
// as a function, to work out the expected word 1 independently.
struct JtagButton {
    int id;
    const char *write;   // buffer write made first, or null
    const char *convert; // the conversion's name
    Conversion conversion;
};

const JtagButton kButtons[] = {
    {ids::kTdiToFrame, nullptr, "TditoDalvo", &TditoDalvo},
    {ids::kTmsToFrame, nullptr, "TmstoDalvo", &TmstoDalvo},
    {ids::kWriteTdiBuffer, "JtagBufTDIWrite", "TditoDalvo", &TditoDalvo},
    {ids::kWriteTmsBuffer, "JtagBufTMSWrite", "TmstoDalvo", &TmstoDalvo},
};

using JtagHandlersTest = FrameDialogTest;

TEST_F(JtagHandlersTest, EachButtonConvertsTheWholeListAndPatchesWord1)
{
    Start();
    const struct {
        std::vector<std::string_view> lines;
        std::string bytes;
        std::string count;
        std::vector<std::uint8_t> values;
        // The patch is 0x10000 plus the byte count from bit 8 up: 4 bytes give 0x10400. Unlike the
        // I2C patch, the count is not reduced by one, and an empty list is patched too, with
        // 0x10000.
        std::uint32_t patch;
    } lists[] = {
        {{"01", "02", "03", "04"}, "[01 02 03 04]", "0x4", {1, 2, 3, 4}, 0x10400},
        {{"1f"}, "[1F]", "0x1", {0x1F}, 0x10100},
        {{}, "[]", "0x0", {}, 0x10000},
        {{"01", "", "02"}, "[01]", "0x1", {1}, 0x10100}, // the empty CR LF line ends the list
    };
    for (const JtagButton &button : kButtons) {
        for (const auto &list : lists) {
            std::string text;
            for (std::size_t i = 0; i < list.lines.size(); ++i)
                text += (i ? "\n" : "") + std::string(list.lines[i]);
            TypeText(ids::kJtagText, text); // typed, then pressed: the handler takes the text as typed
            // Set again on each pass, because the write buttons refresh the reference and a later
            // pass could otherwise succeed on the value left by an earlier one.
            g_bufferRef = BufferRef{nullptr, 9};
            bench::ClearJournal();
            Click(button.id);

            const std::string label = std::string(button.convert) + " " + list.bytes;
            std::vector<std::string> expected{button.convert};
            // The write must come before the conversion. It is expected for the empty list as
            // well, with count 0x0, where the I2C button makes no write.
            if (button.write != nullptr)
                expected.insert(expected.begin(), button.write);
            ASSERT_EQ(Functions(), expected) << label;
            if (button.write != nullptr) {
                // The whole list goes out, first byte included, so the write and the conversion
                // see the same bytes and count.
                EXPECT_EQ(Calls(button.write).at(0).args,
                          (std::vector<std::string>{kMaster1, "0x0", list.bytes, list.count}))
                    << label;
            }
            const bench::Call convert = Calls(button.convert).at(0);
            EXPECT_EQ(convert.args.at(0), list.bytes) << label;
            EXPECT_EQ(convert.args.at(2), list.count) << label;
            EXPECT_EQ(g_frameWords[1], LibraryWord1(button.conversion, list.values) | list.patch) << label;
            // The conversion's return value is the number of frame words, which sets both the
            // count and how much text is shown.
            EXPECT_EQ(dialog_->m_wordsPerBuffer, convert.result) << label;
            EXPECT_EQ(Text(ids::kWordsPerBuffer), std::to_string(convert.result)) << label;
            EXPECT_EQ(Text(ids::kFrameEdit), FormatWordList(g_frameWords, static_cast<int>(convert.result))) << label;
        }
    }
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_F(JtagHandlersTest, BufferWritesFillTheMastersBuffers)
{
    Start();
    TypeLines(ids::kJtagText, {"A5", "5A"});
    Click(ids::kWriteTdiBuffer);
    // The same text box feeds both buffers; the different bytes and lengths show that the TMS
    // write leaves the TDI buffer alone.
    TypeLines(ids::kJtagText, {"1F"});
    Click(ids::kWriteTmsBuffer);
    const std::optional<bench::MasterState> master = bench::InspectMaster(0, 0x0A, 1);
    // Stops the test if no such master is found, since the optional is dereferenced below.
    ASSERT_TRUE(master);
    EXPECT_EQ(master->tdiBuffer, (std::vector<std::uint8_t>{0xA5, 0x5A}));
    EXPECT_EQ(master->tmsBuffer, (std::vector<std::uint8_t>{0x1F}));
}

TEST_F(JtagHandlersTest, WithoutAnOpenCardTheFrameIsBuiltAndNothingWritten)
{
    Start("sim:0/0a!open");
    TypeLines(ids::kJtagText, {"01", "02"});
    bench::ClearJournal();
    Click(ids::kWriteTmsBuffer);
    EXPECT_EQ(Functions(), std::vector<std::string>{"TmstoDalvo"});
    EXPECT_EQ(Text(ids::kResetBoard), "No write: the selected board is not open");
    // Two bytes give 0x10000 + 0x200, the same patch as with an open card.
    EXPECT_EQ(g_frameWords[1], LibraryWord1(&TmstoDalvo, {1, 2}) | 0x10200);
}

} // namespace
