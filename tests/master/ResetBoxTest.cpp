// ResetBoxTest.cpp: check box 1017 "reset before every loop" as a screen
// reader or a test driver on the accessibility bus reaches it: its area is
// its template rectangle, and its Toggle reaches the dialog's handler as a
// click does (during a run: FifoLoopTest). The loop number of button 1106
// can be read on the bus during a run.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QTest>

#include <string>
#include <vector>

#include "dialog/ControlIds.h"
#include "tests/master/MasterDialogFixture.h"

namespace {

using ResetBoxTest = MasterDialogTest;

QAccessibleInterface *Accessible(QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); }

// The action answers at once; the box toggles when the events go through.
void ToggleFromTheBus(QWidget *box)
{
    QAccessibleActionInterface *actions = Accessible(box)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
}

bool BoxTicked(QWidget *box) { return Accessible(box)->state().checked; }

TEST_F(ResetBoxTest, TheBoxIsAsLargeAsItsTemplateRectangle)
{
    Start();
    // 10 x 10 units at 418, 149: 20 x 19 pixels at 836, 279.
    QWidget *box = Item(ids::kResetEveryLoop);
    EXPECT_EQ(box->geometry(), QRect(836, 279, 20, 19));
    const QRect onBus = Accessible(box)->rect();
    EXPECT_EQ(onBus, QRect(box->mapToGlobal(QPoint(0, 0)), QSize(20, 19)));
}

TEST_F(ResetBoxTest, AClickInTheFarCornerTicksTheBox)
{
    Start();
    QWidget *box = Item(ids::kResetEveryLoop);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(19, 18));
    EXPECT_NE(dialog_->m_resetEveryLoop, dlg::FALSE);
    EXPECT_TRUE(BoxTicked(box));
}

TEST_F(ResetBoxTest, AToggleFromTheBusWhenIdleRunsTheFieldCheck)
{
    Start();
    QWidget *box = Item(ids::kResetEveryLoop);
    ToggleFromTheBus(box);
    QCoreApplication::processEvents();
    EXPECT_TRUE(BoxTicked(box));
    EXPECT_NE(dialog_->m_resetEveryLoop, dlg::FALSE);

    // A bad field is reported as for a click on the box, after the caller
    // had its answer: a screen reader does not wait for the prompt.
    for (const int field : {ids::kWordsPerBuffer, ids::kLoopCount}) {
        SetText(ids::kWordsPerBuffer, field == ids::kWordsPerBuffer ? "x" : "12");
        SetText(ids::kLoopCount, field == ids::kLoopCount ? "x" : "1");
        boxes_.Clear();
        ToggleFromTheBus(box);
        EXPECT_TRUE(boxes_.Messages().empty()) << "the prompt came before the answer";
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes_.Messages().size(), 1u) << "the bad field's prompt";
    }
}

TEST_F(ResetBoxTest, TheLoopNumberIsReadOnTheBusDuringARun)
{
    Start();
    QWidget *loop = Item(ids::kCurrentLoop);
    const auto read = [loop] {
        QAccessibleInterface *accessible = Accessible(loop);
        return accessible->text(QAccessible::Name).toStdString() + ": " +
               accessible->text(QAccessible::Description).toStdString();
    };
    std::string duringLoop2;
    bench::AfterEmitterWrite(2, [&] { duringLoop2 = read(); });
    Run("3");
    EXPECT_EQ(duringLoop2, "Current Loop: 2");
    EXPECT_EQ(read(), "Current Loop: 3");
}

} // namespace
