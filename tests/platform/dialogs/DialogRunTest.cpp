// DialogRunTest.cpp: DoModal, ending from a nested handler, owners, the
// window's frame, and dialog units.
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "platform/dialogs/DialogUnits.h"
#include "platform/dialogs/InputPump.h"
#include "tests/platform/dialogs/DialogFixture.h"

namespace testdialog {
namespace {

using dlg::ControlKind;

// Runs `action` once the modal loop of the innermost DoModal is running.
void WhenModal(std::function<void()> action)
{
    // A zero timer fires once an event loop runs, so this is called before DoModal, which blocks.
    // Called from inside a running handler, it reaches the next loop that handler starts.
    QTimer::singleShot(0, std::move(action));
}

TEST(DialogRun, DoModalReturnsTheEndResultAndDestroysTheWindow)
{
    TestDialog dialog;
    bool shownWhileRunning = false;
    WhenModal([&] {
        // Taken inside the loop, since the window is gone by the time DoModal returns.
        shownWhileRunning = dialog.Window() != nullptr && dialog.Window()->isVisible();
        dialog.EndDialog(42);
    });
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_TRUE(shownWhileRunning);
    EXPECT_EQ(dialog.Window(), nullptr);
    // Without a window, looking up a control gives an empty handle, not a stale one.
    EXPECT_FALSE(dialog.GetDlgItem(kOk));
}

TEST(DialogRun, EndFromANestedHandlerTakesEffectBackInTheModalLoop)
{
    TestDialog dialog;
    std::vector<bool> visibleAfterEnd;
    dialog.onNotify = [&](int id, dlg::Notification) {
        if (id != kAction)
            return;
        // A loop that pumps messages, as the FIFO loop does, ending the
        // dialog from inside; the window stays until the handler returns.
        const dlg::InputHold hold(dialog);
        // Only stores the result. The modal loop acts on it after this handler has returned, which
        // is why the window is still there for the three pumps below.
        dialog.EndDialog(7);
        for (int i = 0; i < 3; ++i) {
            dlg::PumpOneInputEvent();
            visibleAfterEnd.push_back(dialog.Window()->isVisible());
        }
    };
    // The click runs the handler above inside the modal loop, so that loop waits until the pumping
    // is over.
    WhenModal([&] { QTest::mouseClick(dialog.ItemAs<QPushButton>(kAction), Qt::LeftButton); });
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_EQ(visibleAfterEnd, (std::vector<bool>{true, true, true}));
}

TEST(DialogRun, ExitAndEscapeEndTheModalRun)
{
    TestDialog dialog;
    // Return pressed in an edit field ends the run as the default button would.
    WhenModal([&] { QTest::keyClick(dialog.Item(kInt), Qt::Key_Return); });
    EXPECT_EQ(dialog.DoModal(), dlg::IDOK);

    WhenModal([&] { QTest::keyClick(dialog.Item(kInt), Qt::Key_Escape); });
    EXPECT_EQ(dialog.DoModal(), dlg::IDCANCEL) << "the object runs again with a new window";

    // Closing the window counts as cancelling, with the same result as Escape.
    WhenModal([&] { dialog.Window()->close(); });
    EXPECT_EQ(dialog.DoModal(), dlg::IDCANCEL);
}

TEST(DialogRun, EndedDuringInitialisationReturnsAtOnce)
{
    TestDialog dialog;
    // Ends the dialog before its loop has started. The result must be kept and the loop not waited
    // in, since nothing would end it later and the test would hang.
    dialog.initDialog = [&] {
        dialog.EndDialog(5);
        return dlg::TRUE;
    };
    EXPECT_EQ(dialog.DoModal(), 5);
}

TEST(DialogRun, ADialogRunFromAnotherIsOwnedByItAndModal)
{
    TestDialog outer;
    TestDialog inner;
    QWindow *innerTransientParent = nullptr;
    QWindow *outerHandle = nullptr;
    Qt::WindowModality innerModality = Qt::NonModal;
    bool promptOwnedByInner = false;
    testsupport::MessageBoxRecorder prompts;
    // Compares while the prompt opens, because the inner window no longer exists after its run.
    prompts.OnOpen([&](QWidget *owner) { promptOwnedByInner = owner == inner.Window(); });

    WhenModal([&] {
        // Kept as an address for the comparison at the end. Both windows are destroyed by then, so
        // neither pointer may be followed.
        outerHandle = outer.Window()->windowHandle();
        // Queued before the inner DoModal, so it fires in the inner loop, while the outer handler
        // is blocked on the call below.
        WhenModal([&] {
            innerTransientParent = inner.Window()->windowHandle()->transientParent();
            innerModality = inner.Window()->windowModality();
            dlg::AfxMessageBox("From inside");
            inner.EndDialog(3);
        });
        EXPECT_EQ(inner.DoModal(), 3);
        outer.EndDialog(4);
    });
    EXPECT_EQ(outer.DoModal(), 4);
    EXPECT_EQ(innerTransientParent, outerHandle);
    EXPECT_EQ(innerModality, Qt::ApplicationModal);
    EXPECT_TRUE(promptOwnedByInner);
    EXPECT_EQ(prompts.Messages().at(0).caption, dlg::ApplicationName());
}

TEST(DialogRun, DoModalWhileShownIsRefused)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // -1 tells the refusal from an ordinary result such as IDOK or IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST(DialogRun, DestroyFromItsOwnHandlerIsSafe)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.onNotify = [&](int id, dlg::Notification) {
        if (id == kAction)
            dialog.DestroyWindow();
    };
    // The button is still handling its mouse release when the handler destroys the window, so the
    // widgets must outlive this call.
    QTest::mouseClick(dialog.ItemAs<QPushButton>(kAction), Qt::LeftButton);
    EXPECT_EQ(dialog.Window(), nullptr);
    QApplication::processEvents();
    // processEvents leaves deferred deletions waiting, so they are forced here, and a fault in the
    // deletion shows up within this test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(DialogRun, CaptionAndApplicationName)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.GetWindowText(), "Test dialog");
    dialog.SetWindowText("Renamed");
    EXPECT_EQ(dialog.Window()->windowTitle(), "Renamed");
    EXPECT_EQ(dlg::ApplicationName(), "dialogs_tests") << "the executable's name, taken at run time";
}

// Frames of the two kinds the console uses.
constexpr dlg::ControlSpec kOneButton[] = {{1, ControlKind::DefPushButton, "OK", 10, 10, 50, 14, dlg::Style::TabStop}};
// The font gives base units of 8 by 15, so sizes here double across and grow by 15/8 down. The
// style bits ask for a minimise button and an application window.
const dlg::DialogTemplate kMainSized{1, "Main", 0, 0, 447, 319, "Courier New", 10,
                                     dlg::FrameStyle::MinimizeBox | dlg::FrameStyle::AppWindow, kOneButton};
// Has no frame style bits, so it serves as the contrast in the window flag test.
const dlg::DialogTemplate kSansDialog{2, "Small", 0, 0, 228, 239, "MS Sans Serif", 8, 0, kOneButton};

TEST(DialogFrame, MainTemplateSizeIsFromCourierNewUnits)
{
    const QFont font = dlg::DialogFont("Courier New", 10);
    // QFontInfo reports the font actually found, so this fails on a machine without the
    // substitute, where the sizes below would not hold either.
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Mono");
    const dlg::DialogUnits units = dlg::DialogUnits::Of(font);
    EXPECT_EQ(units.baseX, 8);
    EXPECT_EQ(units.baseY, 15);

    dlg::Dialog dialog(kMainSized);
    ASSERT_TRUE(dialog.Create());
    // 447 * 8 / 4 = 894 across, and 319 * 15 / 8 = 598.125, rounded to 598, down.
    EXPECT_EQ(dialog.Window()->size(), QSize(894, 598));
    EXPECT_EQ(dialog.Window()->minimumSize(), dialog.Window()->maximumSize()) << "fixed size";
    // Position and size are rounded separately: 10 down is 18.75, so 19, and a height of 14 is
    // 26.25, so 26.
    EXPECT_EQ(dialog.GetDlgItem(1).Widget()->geometry(), QRect(20, 19, 100, 26));
}

TEST(DialogFrame, SansSerifTemplateUsesLiberationSans)
{
    const QFont font = dlg::DialogFont("MS Sans Serif", 8);
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
    EXPECT_EQ(font.pixelSize(), 10); // 8 pt is 11 px; one less, for the captions to fit
    const dlg::DialogUnits units = dlg::DialogUnits::Of(font);
    dlg::Dialog dialog(kSansDialog);
    ASSERT_TRUE(dialog.Create());
    // The expected size is worked out from the measured font, so this checks that the window uses
    // the same units and not a fixed number of pixels.
    EXPECT_EQ(dialog.Window()->size(), QSize(units.ToPixelsX(228), units.ToPixelsY(239)));
}

TEST(DialogFrame, WindowFlags)
{
    dlg::Dialog main(kMainSized);
    ASSERT_TRUE(main.Create());
    const Qt::WindowFlags flags = main.Window()->windowFlags();
    EXPECT_TRUE(main.Window()->isWindow());
    EXPECT_EQ(main.Window()->parentWidget(), nullptr);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // The application window style makes it a plain window, not one of Qt's dialog type.
    EXPECT_NE(main.Window()->windowType(), Qt::Dialog);

    dlg::Dialog small(kSansDialog);
    ASSERT_TRUE(small.Create());
    EXPECT_FALSE(small.Window()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(small.Window()->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(DialogUnitsRounding, HalvesRoundAwayFromZero)
{
    // Across, a unit is a quarter of baseX, and down, an eighth of baseY.
    const dlg::DialogUnits units{8, 15};
    EXPECT_EQ(units.ToPixelsY(319), 598); // 598.125
    EXPECT_EQ(units.ToPixelsY(173), 324); // 324.375
    EXPECT_EQ(units.ToPixelsY(14), 26);   // 26.25
    // 4 * 15 / 8 = 7.5 lies exactly halfway and goes up to 8, where cutting off the fraction would
    // give 7.
    EXPECT_EQ(units.ToPixelsY(4), 8);     // 7.5
    EXPECT_EQ(units.ToPixelsX(447), 894);
    const dlg::DialogUnits sans{6, 13};
    EXPECT_EQ(sans.ToPixelsX(1), 2);     // 1.5
    EXPECT_EQ(sans.ToPixelsY(3), 5);     // 4.875
}

} // namespace
} // namespace testdialog
