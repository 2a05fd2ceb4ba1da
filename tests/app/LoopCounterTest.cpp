// LoopCounterTest.cpp: the loop counter's up-down control on the main
// dialog: it sits at the left edge of edit 1074 and moves the counter by
// one within 1 through 1000000.
#include <QTest>

#include "dialog/ControlIds.h"
#include "tests/support/MainDialogFixture.h"

namespace {

using testsupport::MainDialogTest;

class LoopCounterTest : public MainDialogTest {
protected:
    void SetUp() override
    {
        MainDialogTest::SetUp();
        Start();
    }
};

TEST_F(LoopCounterTest, UpDownSitsAtTheCounterLeftEdge)
{
    const QRect spin = Item(ids::kLoopSpin)->geometry();
    const QRect edit = Item(ids::kLoopCount)->geometry();
    // Template: edit at x 382, 40 units wide; the up-down 8 units wide.
    EXPECT_EQ(spin.left(), 382 * 2);
    EXPECT_EQ(edit.left(), spin.right() + 1);
    EXPECT_EQ(edit.right() + 1, (382 + 40) * 2);
}

TEST_F(LoopCounterTest, ArrowKeysStepTheCounterWithinItsRange)
{
    Key(ids::kLoopCount, Qt::Key_Up);
    EXPECT_EQ(Text(ids::kLoopCount), "2");
    Key(ids::kLoopCount, Qt::Key_Down);
    Key(ids::kLoopCount, Qt::Key_Down);
    EXPECT_EQ(Text(ids::kLoopCount), "1");

    TypeText(ids::kLoopCount, "999999");
    Key(ids::kLoopCount, Qt::Key_Up);
    EXPECT_EQ(Text(ids::kLoopCount), "1000000"); // no digit grouping
    Key(ids::kLoopCount, Qt::Key_Up);
    EXPECT_EQ(Text(ids::kLoopCount), "1000000");
    // Stepping runs no handler: the counter is taken at the next exchange.
    EXPECT_EQ(dialog_->m_loopCount, 1.0);
    dialog_->UpdateData(dlg::TRUE);
    EXPECT_EQ(dialog_->m_loopCount, 1000000.0);
    EXPECT_TRUE(boxes_.Messages().empty());
}

TEST_F(LoopCounterTest, ClickingTheUpDownStepsTheCounter)
{
    QWidget *spin = Item(ids::kLoopSpin);
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
    EXPECT_EQ(Text(ids::kLoopCount), "2");
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, spin->height() - 3));
    EXPECT_EQ(Text(ids::kLoopCount), "1");
}

} // namespace
