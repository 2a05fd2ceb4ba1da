// AccessibleNamesTest.cpp: every control of the main dialog can be found by
// name, as a screen reader or a test driver on the accessibility bus finds
// it: by its caption as it stands, or by the text of its label.
#include <QAccessible>
#include <QAccessibleInterface>

#include "dialog/ControlIds.h"
#include "tests/support/MainDialogFixture.h"

namespace {

using testsupport::MainDialogTest;

// Starts the main dialog and compares what Qt's accessibility layer reports for it with literal
// texts. AccessibleName asks for an object's interface and returns its name; the parameterised
// test does this for a table of control ids, and the plain tests check the window's name and role
// and the status line before and after a stop.
std::string AccessibleName(QObject *object)
{
    // Without an interface the text returned matches no expected name, so the test fails with a
    // readable message instead of following a null pointer.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name).toStdString() : "<no interface>";
}

struct NameCase {
    int id;
    const char *name;
    // GoogleTest finds this by argument-dependent lookup and shows the id and name of a failing
    // case; without it, it would print the struct's raw bytes.
    friend void PrintTo(const NameCase &c, std::ostream *os) { *os << c.id << " \"" << c.name << '"'; }
};

// Joins the dialog fixture with GetParam(), so each NameCase gets a fixture, and a started dialog,
// of its own.
class AccessibleName_ : public MainDialogTest, public testing::WithParamInterface<NameCase> {};

TEST_P(AccessibleName_, NamesTheControl)
{
    Start();
    EXPECT_EQ(AccessibleName(Item(GetParam().id)), GetParam().name);
}

// The comparison is exact, so the runs of blanks in the expected names count. Where two ids expect
// the same name, as kLoopCount and kLoopSpin do, both controls must report it.
INSTANTIATE_TEST_SUITE_P(
    Controls, AccessibleName_,
    testing::Values(NameCase{ids::kExit, "Exit"}, NameCase{ids::kFifoWrite, "Dalvo FIFO write"},
                    NameCase{ids::kStop, "Stop"}, NameCase{ids::kCopyFrame, "Copy"},
                    NameCase{ids::kFifoRead, " Dalvo FIFO     read"},
                    NameCase{ids::kStatusRead, "   status        read"},
                    NameCase{ids::kWriteI2cBuffer, "Wr/ I2c Buf "}, NameCase{ids::kOpenFrameFile, "Open dalvo file"},
                    NameCase{ids::kLoopCount, "Loop Counter"}, NameCase{ids::kLoopSpin, "Loop Counter"},
                    NameCase{ids::kFrameEdit, "Dalvo frame"}, NameCase{ids::kWordsPerBuffer, "words/buffer"},
                    NameCase{ids::kMsPerLoop, "ms/loop"}, NameCase{ids::kI2cText, "I2C frame"},
                    NameCase{ids::kJtagText, "JTAG frame"}, NameCase{ids::kCtrlText, "Ctrl register write"},
                    NameCase{ids::kCtrlWrite, "Ctrl register write"},
                    NameCase{ids::kI2cReadCount, "Read I2C             byte count"},
                    NameCase{ids::kReadI2cBuffer, "Read I2C             byte count"},
                    NameCase{ids::kResetEveryLoop, "reset before every loop"}, NameCase{ids::kReadText, "Read-back"},
                    NameCase{ids::kCurrentLoop, "Current Loop"},
                    // On Linux a combo box is named by the entry it shows.
                    NameCase{ids::kBoardCombo, "Slot 0a  Bus 00"}));

class AccessibleNamesTest : public MainDialogTest {};

TEST_F(AccessibleNamesTest, TheDialogIsNamedByItsCaption)
{
    Start();
    EXPECT_EQ(AccessibleName(dialog_->Window()), "Dalvo");
}

TEST_F(AccessibleNamesTest, TheMainDialogIsADialog)
{
    Start();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(dialog_->Window());
    // An assertion, not an expectation: the next line dereferences the pointer.
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Dialog) << "a screen reader announces a dialog, not a filler";
}

TEST_F(AccessibleNamesTest, TheStatusLineIsNamedByItsCaptionAsItStands)
{
    Start();
    EXPECT_EQ(AccessibleName(Item(ids::kResetBoard)), "Vizuvadurid board opened (Reset button)");
    // The same control is asked again after the stop, so a name fixed at start-up would fail here.
    dialog_->OnStop();
    EXPECT_EQ(AccessibleName(Item(ids::kResetBoard)), "Interrupt : -1 loop(s) completed.");
}

} // namespace
