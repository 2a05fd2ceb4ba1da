// MasterDialogFixture.cpp: what the master tests add to the main-dialog fixture.
#include "tests/master/MasterDialogFixture.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include "dialog/ControlIds.h"
#include "master/FifoLoopHandlers.h"

// Drives the dialog through its controls and through Qt events. Start comes first, since the other
// helpers work on the dialog it builds, and it clears the journal last, so Writes counts emitter
// writes made after the setup.
void MasterDialogTest::Start(std::string_view bench)
{
    MainDialogTest::Start(bench, "a0 00 12 34\n");
    SetText(ids::kMsPerLoop, "1");
    ASSERT_EQ(g_loopDelayMs, 1u);
    bench::ClearJournal();
}

void MasterDialogTest::PressKey(Qt::Key key)
{
    QWidget *window = dialog_->Window();
    QWidget *focus = window->focusWidget();
    QTest::keyClick(focus != nullptr ? focus : window, key);
}

void MasterDialogTest::PressCloseBox()
{
    // The event queue takes ownership and deletes the event, hence the heap allocation.
    QCoreApplication::postEvent(dialog_->Window(), new QCloseEvent);
}

void MasterDialogTest::SetText(int id, std::string_view text)
{
    dialog_->GetDlgItem(id).SetWindowText(text);
}

void MasterDialogTest::Run(std::string_view count)
{
    SetText(ids::kLoopCount, count);
    Click(ids::kFifoWrite);
}

std::size_t MasterDialogTest::Writes()
{
    return Calls("VizuvaduridEmitterFIFOWrite").size();
}

void MasterDialogTest::AtPumpOfLoop(std::uint32_t loop, std::function<void()> action)
{
    // An early firing arms a new zero timer with the moved action: for loop 3 it rearms while
    // g_loopIndex is 1 or 2. Without mutable, the move would copy.
    QTimer::singleShot(0, [loop, action = std::move(action)]() mutable {
        if (g_loopIndex >= loop)
            action();
        else
            AtPumpOfLoop(loop, std::move(action));
    });
}
