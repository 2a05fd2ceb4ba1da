// RunEndTest.cpp: the ways a run and the dialog end: Exit during a run and
// outside one, and Escape or the close box, which stop a run as Exit does
// and otherwise end the dialog with no exchange and no Stop.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "dialog/ControlIds.h"
#include "master/FifoLoopHandlers.h"
#include "tests/master/MasterDialogFixture.h"

namespace {

constexpr char kCompleted[] = "Cycle completed   (Reset button)";

using RunEndTest = MasterDialogTest;

std::string Interrupted(int loops)
{
    return "Interrupt : " + std::to_string(loops) + " loop(s) completed.";
}

TEST_F(RunEndTest, ExitDuringARunStopsItAndEndsTheDialog)
{
    Start();
    // The click's release reaches Exit in loop 4's pump.
    bench::AfterEmitterWrite(2, [this] { Click(ids::kExit); });
    Run("10");

    EXPECT_EQ(Writes(), 3u);
    EXPECT_EQ(g_loopIndex, 4u);
    EXPECT_EQ(Text(ids::kResetBoard), Interrupted(3));
    EXPECT_TRUE(dialog_->HasEnded());
    EXPECT_EQ(dialog_->ModalResult(), dlg::IDOK);
}

TEST_F(RunEndTest, ExitWithAFailingFieldDuringARunStopsItButKeepsTheDialog)
{
    Start();
    bench::AfterEmitterWrite(2, [this] {
        SetText(ids::kLoopCount, "abc");
        Click(ids::kExit);
    });
    Run("10");

    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(Writes(), 3u);
    EXPECT_EQ(Text(ids::kResetBoard), Interrupted(3));
    EXPECT_FALSE(dialog_->HasEnded());
    EXPECT_TRUE(Enabled(ids::kFifoWrite));
    EXPECT_FALSE(Enabled(ids::kStop));
}

TEST_F(RunEndTest, ExitOutsideARunCountsTheLastRun)
{
    // Before any run the loop index is still 0.
    Start();
    Click(ids::kExit);
    EXPECT_EQ(Text(ids::kResetBoard), Interrupted(-1));
    EXPECT_TRUE(dialog_->HasEnded());
    EXPECT_EQ(dialog_->ModalResult(), dlg::IDOK);
}

TEST_F(RunEndTest, ExitAfterACompletedRunCountsItsLoops)
{
    Start();
    Run("3");
    ASSERT_EQ(Text(ids::kResetBoard), kCompleted);
    Click(ids::kExit);
    EXPECT_EQ(Text(ids::kResetBoard), Interrupted(3));
    EXPECT_TRUE(dialog_->HasEnded());
}

enum class CancelBy { Escape, CloseBox };

class CancelTest : public MasterDialogTest, public testing::WithParamInterface<CancelBy> {
protected:
    void Cancel()
    {
        if (GetParam() == CancelBy::Escape)
            PressKey(Qt::Key_Escape);
        else
            PressCloseBox();
    }

    void ExpectEndWithoutExchangeOrStop()
    {
        const std::string status = Text(ids::kResetBoard);
        const double loopCount = dialog_->m_loopCount;
        SetText(ids::kLoopCount, "7"); // taken only by an exchange
        Cancel();
        QApplication::processEvents();

        EXPECT_TRUE(dialog_->HasEnded());
        EXPECT_EQ(dialog_->ModalResult(), dlg::IDCANCEL);
        EXPECT_EQ(Text(ids::kResetBoard), status);
        EXPECT_EQ(dialog_->m_loopCount, loopCount);
        EXPECT_EQ(g_stopRequested, 0);
    }
};

TEST_P(CancelTest, DuringARunItStopsTheRunAsExitDoes)
{
    Start();
    // Escape acts on its key press and the close box is no input event:
    // either reaches the dialog in loop 3's pump.
    bench::AfterEmitterWrite(2, [this] { Cancel(); });
    Run("1000");

    EXPECT_EQ(Writes(), 2u);
    EXPECT_EQ(g_loopIndex, 3u);
    EXPECT_EQ(Text(ids::kResetBoard), Interrupted(2));
    EXPECT_TRUE(dialog_->HasEnded());
    EXPECT_EQ(dialog_->ModalResult(), dlg::IDCANCEL);
}

TEST_P(CancelTest, BeforeAnyRunItEndsTheDialogWithNoExchangeAndNoStop)
{
    Start();
    ExpectEndWithoutExchangeOrStop();
}

TEST_P(CancelTest, AfterARunItEndsTheDialogWithNoExchangeAndNoStop)
{
    Start();
    Run("2");
    ASSERT_EQ(Text(ids::kResetBoard), kCompleted);
    ExpectEndWithoutExchangeOrStop();
}

INSTANTIATE_TEST_SUITE_P(EscapeAndCloseBox, CancelTest, testing::Values(CancelBy::Escape, CancelBy::CloseBox),
                         [](const testing::TestParamInfo<CancelBy> &info) {
                             return info.param == CancelBy::Escape ? "Escape" : "CloseBox";
                         });

} // namespace
