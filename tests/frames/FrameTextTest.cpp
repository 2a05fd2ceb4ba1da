// FrameTextTest.cpp: the frame editor read into the frame as the operator
// types and pastes.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "dialog/ControlIds.h"
#include "frames/FrameWords.h"
#include "rules/HexText.h"
#include "tests/frames/FrameDialogFixture.h"

#include <QTest>

namespace {

class FrameTextTest : public FrameDialogTest {
protected:
    // Paste (button 1164) over the whole frame text, as the operator does
    // after selecting it all.
    void PasteOverFrame()
    {
        dialog_->m_frameEdit.SetSel(0, -1);
        Click(ids::kPasteFrame);
    }
};

std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += std::to_string(i) + "\r\n";
    return text;
}

TEST_F(FrameTextTest, EveryEditRereadsTheFrame)
{
    Start();
    const struct {
        const char *typed;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {"a\nb", {0xA, 0xB}},
        {"a\nb\n", {0xA, 0xB}},
        {"a\n\nb", {0xA, 0x0, 0xB}},
        {"0x1f\n-1\n123456789", {0x1F, 0xFFFFFFFF, 0x23456789}},
        {"12 34\n1fz", {0x12, 0x1F}},
        {"", {}},
    };
    for (const auto &c : cases) {
        g_frameWords[200] = 0xDEADBEEF;
        TypeText(ids::kFrameEdit, c.typed);
        const int count = static_cast<int>(c.words.size());
        EXPECT_EQ(dialog_->m_wordsPerBuffer, count) << c.typed;
        EXPECT_EQ(Text(ids::kWordsPerBuffer), std::to_string(count)) << c.typed;
        for (int i = 0; i < kFrameWordCount; ++i)
            ASSERT_EQ(g_frameWords[i], i < count ? c.words[i] : 0u) << c.typed << " word " << i;
    }
    // The empty text's count of 0 is shown; it is the range check of the
    // next exchange that rejects it, not the frame text.
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_F(FrameTextTest, AWholeFrameFitsTheEditor)
{
    Start();
    std::vector<std::uint32_t> words(kFrameWordCount);
    for (int i = 0; i < kFrameWordCount; ++i)
        words[i] = 0x01000001u * static_cast<std::uint32_t>(i);
    QGuiApplication::clipboard()->setText(QString::fromStdString(FormatWordList(words.data(), kFrameWordCount)));
    PasteOverFrame();

    EXPECT_EQ(dialog_->m_wordsPerBuffer, kFrameWordCount);
    EXPECT_EQ(std::vector<std::uint32_t>(g_frameWords, g_frameWords + kFrameWordCount), words);
    EXPECT_EQ(Text(ids::kFrameEdit).size(), 2558u);
    EXPECT_TRUE(dialog_->UpdateData(dlg::TRUE)) << "a full frame passes the exchange";
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_F(FrameTextTest, MoreLinesThanTheFrameHoldsAreToldOnce)
{
    Start();
    QGuiApplication::clipboard()->setText(QString::fromStdString(NumberedLines(300)));
    PasteOverFrame();
    EXPECT_EQ(dialog_->m_wordsPerBuffer, kFrameWordCount);
    EXPECT_EQ(g_frameWords[255], 0x256u);
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Dalvo frame: 300 lines, 256 fit; the last 44 were not used."});

    // Typing on while the text stays too long says nothing more.
    QTest::keyClicks(dialog_->GetDlgItem(ids::kFrameEdit).Widget(), "7");
    EXPECT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(dialog_->m_wordsPerBuffer, kFrameWordCount);

    // Back within the frame, then past it again: told again.
    TypeText(ids::kFrameEdit, "1\n2");
    EXPECT_EQ(dialog_->m_wordsPerBuffer, 2);
    PasteOverFrame();
    EXPECT_EQ(boxes_.Messages().size(), 2u);
}

} // namespace
