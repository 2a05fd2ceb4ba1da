// BoardConfigDlgTest.cpp: the board config dialog on the real widgets: what
// it shows for the selected card, the operator's hexadecimal entries, the
// restore at the next close-up, and its modal run from the main dialog.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "board/BoardConfigDlg.h"
#include "board/BoardConfigIds.h"
#include "board/Boards.h"
#include "dialog/ControlIds.h"
#include "rules/HexValue.h"
#include "tests/board/BoardDialogFixture.h"

namespace {

// Opens the board config dialog that belongs to the main dialog, changes its edits and follows the
// values into the dialog's member texts, g_boardConfig and the g_entered values. Start must come
// before OpenConfig, because the config dialog is reached through dialog_. Most tests open it
// without a modal loop and check it directly; two go through OnBoardConfig and feed it input from
// timers. Closing the main dialog's card list rewrites g_boardConfig but leaves the g_entered
// values, which is why both are checked.
class BoardConfig : public BoardDialogTest {
protected:
    void TearDown() override
    {
        // dialog_ is still empty if a test stopped before Start. The config window goes first,
        // while the main dialog that owns it still exists.
        if (dialog_)
            Config().DestroyWindow();
        BoardDialogTest::TearDown();
    }

    CBoardConfigDlg &Config() { return dialog_->m_configDlg; }
    void OpenConfig()
    {
        // A failed ASSERT in a helper returns from the helper alone; the test itself goes on.
        ASSERT_TRUE(Config().Create());
        QApplication::setActiveWindow(Config().Window());
    }
    // Gives null when the control is missing or is not a line edit; Type checks for that.
    QLineEdit *Edit(int id) { return qobject_cast<QLineEdit *>(Config().GetDlgItem(id).Widget()); }
    std::string ConfigText(int id) { return Config().GetDlgItem(id).GetWindowText(); }
    // Should the scripted input never end the modal run, this ends it
    // instead of hanging (the result then shows it).
    std::unique_ptr<QTimer> EndAfterTenSeconds(int result)
    {
        // The caller must keep the returned timer for the whole modal run: destroying it cancels
        // the timeout. Callers pass the result they do not expect, so a timeout shows up as a
        // wrong ModalResult.
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, [this, result] { Config().EndDialog(result); });
        timer->start(10000);
        return timer;
    }
    void Type(int id, const char *text)
    {
        QLineEdit *edit = Edit(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setFocus();
        // Emptying the edit first makes the keys build the text from nothing. The change handler
        // sees each step, so "1a0" passes through 0x1 and 0x1A before it ends as 0x1A0.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
};

// The text is compared for hidden controls too, so a row with visible set to false still pins what
// the control holds.
struct Shown {
    int id;
    const char *text;
    bool visible;
};

// Every control of the dialog as it stands for a PLX 9030 at bus 1, slot 0x0A.
const Shown kPlx9030Shown[] = {
    {1131, "PCI Device Selected", true},
    {ids::kSelectedDevice, "DeviceID 9030  VendeurID 10b5  Slot 0a  Bus 01", true},
    {1121, "Memory Map", true},
    {1126, "FIFO ecriture :", true},
    {ids::kFifoWriteEdit, "0", true},
    {1135, "Size of Memory Region 0:", false},
    {ids::kRegion0SizeEdit, "2000", false},
    {1127, "FIFO lecture :", true},
    {ids::kFifoReadEdit, "100", true},
    {1136, "Size of Memory Region 1:", false},
    {ids::kRegion1SizeEdit, "FFFFFFFF", false},
    {1128, "Flash Base Address:", false},
    {ids::kFlashBaseEdit, "FFFFFFFF", false},
    {1137, "Flash Code Offset:", false},
    {ids::kFlashCodeOffsetEdit, "FFFFFFFF", false},
    {1130, "Plx Register Base Address:", false},
    {ids::kPlxRegBaseEdit, "30000000", false},
    {ids::kConfigOk, "OK", true},
};

TEST_F(BoardConfig, ShowsTheSelectedPlx9030AndItsMap)
{
    // The card is given as bus/slot in the simulation string: 1/0a becomes "Slot 0a  Bus 01" in
    // the device line.
    Start("sim:1/0a");
    OpenConfig();

    EXPECT_EQ(Config().GetWindowText(), "Board Config Dialog");
    for (const Shown &control : kPlx9030Shown) {
        const dlg::Wnd item = Config().GetDlgItem(control.id);
        ASSERT_TRUE(item) << control.id;
        EXPECT_EQ(item.GetWindowText(), control.text) << control.id;
        EXPECT_EQ(item.IsWindowVisible(), control.visible) << control.id;
    }
    // The member texts must agree with the controls, since later exchanges copy between the two.
    EXPECT_EQ(Config().m_fifoWrite, "0");
    EXPECT_EQ(Config().m_region0Size, "2000");
    EXPECT_EQ(Config().m_fifoRead, "100");
    EXPECT_EQ(Config().m_region1Size, "FFFFFFFF");
    EXPECT_EQ(Config().m_flashBase, "FFFFFFFF");
    EXPECT_EQ(Config().m_flashCodeOffset, "FFFFFFFF");
    EXPECT_EQ(Config().m_plxRegBase, "30000000");

    // A screen reader finds the two edits by their labels.
    for (int id : {ids::kFifoWriteEdit, ids::kFifoReadEdit}) {
        QAccessibleInterface *edit = QAccessible::queryAccessibleInterface(Edit(id));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(QAccessible::Name).toStdString(), id == ids::kFifoWriteEdit ? "FIFO ecriture :" : "FIFO lecture :");
    }
}

TEST_F(BoardConfig, TheShownLabelsFitOnOneLine)
{
    Start();
    OpenConfig();
    for (int id : {1126, 1127}) { // "FIFO ecriture :", "FIFO lecture :"
        QWidget *label = Config().GetDlgItem(id).Widget();
        ASSERT_NE(label, nullptr) << id;
        const QString text = QString::fromStdString(Config().GetDlgItem(id).GetWindowText());
        // Measured in the label's own font, so a change of font or template width that would wrap
        // or cut the text fails here.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width()) << id;
    }
}

TEST_F(BoardConfig, BeforeAnySelectionShowsZerosAndTheConstructionTexts)
{
    Start("sim:");
    OpenConfig();

    EXPECT_EQ(ConfigText(ids::kSelectedDevice), "DeviceID 0000  VendeurID 0000  Slot 00  Bus 00");
    EXPECT_EQ(ConfigText(ids::kFlashBaseEdit), "FFFFFFFF");
    EXPECT_EQ(ConfigText(ids::kFifoWriteEdit), "0");
    EXPECT_EQ(ConfigText(ids::kFifoReadEdit), "100");
    // These texts come from the dialog's members, not from the record, which holds zeros at this
    // point.
    EXPECT_EQ(ConfigText(ids::kPlxRegBaseEdit), "FFFFFFFF");
    EXPECT_EQ(ConfigText(ids::kFlashCodeOffsetEdit), "");
    EXPECT_EQ(ConfigText(ids::kRegion0SizeEdit), "");
    EXPECT_EQ(ConfigText(ids::kRegion1SizeEdit), "");
    // Filling the edits ran no change handler.
    EXPECT_EQ(g_enteredFifoWrite, 0u);
    EXPECT_EQ(g_enteredFlashBase, 0u);
    // The flash edit shows FFFFFFFF while the record still holds 0; a change handler run during
    // the fill would have stored 0xFFFFFFFF here.
    EXPECT_EQ(g_boardConfig.flashBase, 0u);
}

TEST_F(BoardConfig, OtherDeviceKeepsTheMembersTexts)
{
    Start("sim:0/0a");
    // Changes the device after the card was selected, so the record still holds the 9030's map.
    // Showing 77 instead of 100 proves that this map was not copied into the edits.
    g_boardConfig.location.deviceId = 0x9050;
    Config().m_fifoRead = "77";
    OpenConfig();
    EXPECT_EQ(ConfigText(ids::kSelectedDevice), "DeviceID 9050  VendeurID 10b5  Slot 0a  Bus 00");
    EXPECT_EQ(ConfigText(ids::kFifoReadEdit), "77");
    EXPECT_EQ(ConfigText(ids::kRegion0SizeEdit), "");
}

TEST_F(BoardConfig, ListedDevicesShowTheirMapFromTheRecord)
{
    Start("sim:");
    for (std::uint32_t device : {0x0401u, 0x0960u, 0x1860u, 0x3001u, 0x30C1u, 0x9030u, 0xC860u}) {
        g_boardConfig.location.deviceId = device;
        // The fields get different values, so two swapped edits would show. They also pin the
        // format: upper case without padding, and a plain 0 for zero.
        g_boardConfig.fifoWrite = 0xABC;
        g_boardConfig.region0Size = 0x10;
        g_boardConfig.fifoRead = 0;
        g_boardConfig.region1Size = 0x20;
        g_boardConfig.flashBase = 0x30;
        g_boardConfig.flashCodeOffset = 0x40;
        g_boardConfig.plxRegBase = 0xFFFFFFFF;
        OpenConfig();
        EXPECT_EQ(ConfigText(ids::kFifoWriteEdit), "ABC") << std::hex << device;
        EXPECT_EQ(ConfigText(ids::kRegion0SizeEdit), "10") << std::hex << device;
        EXPECT_EQ(ConfigText(ids::kFifoReadEdit), "0") << std::hex << device;
        EXPECT_EQ(ConfigText(ids::kRegion1SizeEdit), "20") << std::hex << device;
        EXPECT_EQ(ConfigText(ids::kFlashBaseEdit), "30") << std::hex << device;
        EXPECT_EQ(ConfigText(ids::kFlashCodeOffsetEdit), "40") << std::hex << device;
        EXPECT_EQ(ConfigText(ids::kPlxRegBaseEdit), "FFFFFFFF") << std::hex << device;
        // The window must be gone before the next pass creates it again.
        Config().DestroyWindow();
        // A listed device overwrites this text on the next opening. After the last pass it stays,
        // ready for the check with an unlisted device below.
        Config().m_fifoWrite = "keep";
    }
    // One above the listed 0x9030, so a test for a range of devices instead of exact values would
    // fail.
    g_boardConfig.location.deviceId = 0x9031;
    OpenConfig();
    EXPECT_EQ(ConfigText(ids::kFifoWriteEdit), "keep");
}

// Pairs what is typed with the number that must reach the record and the entered value.
struct Entry {
    const char *typed;
    std::uint32_t value;
};

class BoardConfigEntry : public BoardConfig, public testing::WithParamInterface<Entry> {};

TEST_P(BoardConfigEntry, TypedTextIsReadAsHex)
{
    Start("sim:0/0a");
    OpenConfig();

    Type(ids::kFifoReadEdit, GetParam().typed);
    // The member keeps the text as typed, even "zz", while the record gets the number read from
    // it.
    EXPECT_EQ(Config().m_fifoRead, GetParam().typed);
    EXPECT_EQ(g_boardConfig.fifoRead, GetParam().value);
    EXPECT_EQ(g_enteredFifoRead, GetParam().value);

    Type(ids::kFifoWriteEdit, GetParam().typed);
    EXPECT_EQ(g_boardConfig.fifoWrite, GetParam().value);
    EXPECT_EQ(g_enteredFifoWrite, GetParam().value);
    EXPECT_TRUE(boxes_.Texts().empty());
}

// Reading stops at the first character that is no hex digit: "7fz1" gives 0x7F and "zz" gives 0. A
// 0x prefix and a leading space are accepted, and -1 wraps to 0xFFFFFFFF. The index in the case
// name keeps names unique.
INSTANTIATE_TEST_SUITE_P(Entries, BoardConfigEntry, testing::Values(
    Entry{"1a0", 0x1A0},
    Entry{"zz", 0},
    Entry{"0x10", 0x10},
    Entry{"-1", 0xFFFFFFFF},
    Entry{"7fz1", 0x7F},
    Entry{" 20", 0x20}),
    [](const auto &info) { return CaseName(info.param.typed) + "_" + std::to_string(info.index); });

TEST_F(BoardConfig, EditsTakeEightCharacters)
{
    Start("sim:0/0a");
    OpenConfig();
    // The edit itself drops the keys after the eighth, so the exchange never sees a text that is
    // too long and no box appears.
    Type(ids::kFifoWriteEdit, "123456789abc");
    EXPECT_EQ(ConfigText(ids::kFifoWriteEdit), "12345678");
    EXPECT_EQ(g_boardConfig.fifoWrite, 0x12345678u);
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(BoardConfig, EntryLastsUntilTheNextCloseUp)
{
    Start("sim:0/0a");
    OpenConfig();
    Type(ids::kFifoReadEdit, "1a0");
    Config().DestroyWindow();

    OpenConfig();
    // Typed as 1a0 but shown as 1A0: opening the dialog formats the record's number afresh instead
    // of keeping the typed text.
    EXPECT_EQ(ConfigText(ids::kFifoReadEdit), "1A0");
    Config().DestroyWindow();

    OpenAndCloseList();
    // The close-up puts the 9030's own 0x100 back into the record, while the entered value keeps
    // 0x1A0.
    EXPECT_EQ(g_boardConfig.fifoRead, 0x100u);
    EXPECT_EQ(g_enteredFifoRead, 0x1A0u);
    OpenConfig();
    EXPECT_EQ(ConfigText(ids::kFifoReadEdit), "100");
}

// Ties an edit to its record field through a pointer to member and to the global that keeps the
// entered value, so one loop can check them all.
struct MapEdit {
    int id;
    std::uint32_t BoardConfigRecord::*field;
    std::uint32_t *entered;
};

// Each edit's change handler feeds its own field and entered value, the
// flash code offset's included.
const MapEdit kMapEdits[] = {
    {ids::kFifoWriteEdit, &BoardConfigRecord::fifoWrite, &g_enteredFifoWrite},
    {ids::kRegion0SizeEdit, &BoardConfigRecord::region0Size, &g_enteredRegion0Size},
    {ids::kFifoReadEdit, &BoardConfigRecord::fifoRead, &g_enteredFifoRead},
    {ids::kRegion1SizeEdit, &BoardConfigRecord::region1Size, &g_enteredRegion1Size},
    {ids::kFlashBaseEdit, &BoardConfigRecord::flashBase, &g_enteredFlashBase},
    {ids::kFlashCodeOffsetEdit, &BoardConfigRecord::flashCodeOffset, &g_enteredFlashCodeOffset},
    {ids::kPlxRegBaseEdit, &BoardConfigRecord::plxRegBase, &g_enteredPlxRegBase},
};

TEST_F(BoardConfig, EachEditFeedsItsOwnField)
{
    Start("sim:0/0a");
    OpenConfig();
    std::uint32_t value = 0x11;
    for (const MapEdit &edit : kMapEdits) {
        // Taken before the write, so the loop below can tell which fields this one edit changed.
        const BoardConfigRecord before = g_boardConfig;
        // A write outside an exchange raises EN_CHANGE, as typing would
        // (the hidden edits cannot be typed into).
        Config().GetDlgItem(edit.id).SetWindowText(FormatHexValue(value));
        EXPECT_EQ(g_boardConfig.*edit.field, value) << edit.id;
        EXPECT_EQ(*edit.entered, value) << edit.id;
        for (const MapEdit &other : kMapEdits) {
            if (other.id != edit.id) {
                EXPECT_EQ(g_boardConfig.*other.field, before.*other.field) << edit.id << " changed " << other.id;
            }
        }
        // The values run 0x11, 0x22 and so on up to 0x77, so no two edits share one and a value in
        // the wrong field is noticed.
        value += 0x11;
    }
}

TEST_F(BoardConfig, EnteredValuesServeTheOtherDeviceColumn)
{
    Start("sim:");
    OpenConfig();
    std::uint32_t value = 0x101;
    for (const MapEdit &edit : kMapEdits) {
        Config().GetDlgItem(edit.id).SetWindowText(FormatHexValue(value));
        value += 0x101;
    }
    // The entered values must outlive the window, since the close-up that uses them comes after it
    // is gone.
    Config().DestroyWindow();

    // No card: the close-up of the empty list stores the column for any
    // other device.
    QTest::mouseClick(dialog_->GetDlgItem(ids::kBoardCombo).Widget(), Qt::LeftButton);
    // Starts the same sequence again, 0x101 up to 0x707, so each field is compared with what its
    // own edit was given.
    value = 0x101;
    for (const MapEdit &edit : kMapEdits) {
        EXPECT_EQ(g_boardConfig.*edit.field, value) << edit.id;
        value += 0x101;
    }
    // No edit in the table feeds these two fields; the close-up sets them along with the entered
    // values.
    EXPECT_EQ(g_boardConfig.auxByte0, 4);
    EXPECT_EQ(g_boardConfig.auxWord0, 0x20000u);
}

TEST_F(BoardConfig, ExchangeRunsInMemberOrderNotTemplateOrder)
{
    Start("sim:0/0a");
    OpenConfig();
    // Fill every edit, then give the members other texts without an exchange.
    Config().m_flashBase = "A";
    Config().m_fifoWrite = "B";
    Config().m_fifoRead = "C";
    Config().m_plxRegBase = "D";
    Config().m_flashCodeOffset = "E";
    Config().m_region0Size = "F";
    Config().m_region1Size = "1";
    // FALSE copies from the members to the controls, so the edits now hold A to F and 1.
    Config().UpdateData(dlg::FALSE);
    // With "old" in the members, a member that shows its edit's text again must have been reached
    // by the exchange.
    for (dlg::CString *member : {&Config().m_flashBase, &Config().m_fifoWrite, &Config().m_fifoRead, &Config().m_plxRegBase,
                                 &Config().m_flashCodeOffset, &Config().m_region0Size, &Config().m_region1Size})
        *member = "old";

    // Nine characters can only be written by the program; the next exchange
    // from the controls stops at that edit.
    Config().GetDlgItem(ids::kPlxRegBaseEdit).SetWindowText("123456789");

    // Exactly one box: the exchange ends at the first field that fails and does not go on to
    // complain about others.
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Please enter no more than 8 characters."});
    // Before it in exchange order: taken. After it: not taken, although the
    // template puts the region sizes before it.
    EXPECT_EQ(Config().m_flashBase, "A");
    EXPECT_EQ(Config().m_fifoWrite, "B");
    EXPECT_EQ(Config().m_fifoRead, "C");
    // The failing member already holds the long text, so the text is copied before its length is
    // checked.
    EXPECT_EQ(Config().m_plxRegBase, "123456789");
    EXPECT_EQ(Config().m_flashCodeOffset, "old");
    EXPECT_EQ(Config().m_region0Size, "old");
    EXPECT_EQ(Config().m_region1Size, "old");
}

TEST_F(BoardConfig, BoardConfigButtonHandlerRunsTheDialogModally)
{
    Start("sim:0/0a");
    bool ran = false;
    // OnBoardConfig does not return until the dialog ends, so the input is queued first and runs
    // once the modal loop handles events.
    QTimer::singleShot(0, [&] {
        QWidget *window = Config().Window();
        // A failed ASSERT here leaves just the lambda. The modal run would then go on until the
        // guard timer ends it.
        ASSERT_NE(window, nullptr);
        ran = true;
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(ConfigText(ids::kSelectedDevice), "DeviceID 9030  VendeurID 10b5  Slot 0a  Bus 00");
        Type(ids::kFifoReadEdit, "1a0");
        QTest::mouseClick(qobject_cast<QAbstractButton *>(Config().GetDlgItem(ids::kConfigOk).Widget()), Qt::LeftButton);
    });
    const std::unique_ptr<QTimer> guard = EndAfterTenSeconds(dlg::IDCANCEL);

    dialog_->OnBoardConfig();

    // Without this, a dialog that never ran its event loop could not be told from one whose checks
    // passed.
    EXPECT_TRUE(ran);
    EXPECT_EQ(Config().ModalResult(), dlg::IDOK);
    // The window is destroyed by the end of the modal run, but the members keep their texts and
    // can still be read.
    EXPECT_EQ(Config().Window(), nullptr);
    EXPECT_EQ(Config().m_fifoRead, "1a0");
    EXPECT_EQ(g_boardConfig.fifoRead, 0x1A0u);
    EXPECT_EQ(g_enteredFifoRead, 0x1A0u);
}

TEST_F(BoardConfig, EscapeClosesTheDialogWithWhatWasTypedKept)
{
    Start("sim:0/0a");
    QTimer::singleShot(0, [&] {
        Type(ids::kFifoWriteEdit, "42");
        QTest::keyClick(Edit(ids::kFifoWriteEdit), Qt::Key_Escape);
    });
    // Ends with IDOK here, the opposite of what Escape must give.
    const std::unique_ptr<QTimer> guard = EndAfterTenSeconds(dlg::IDOK);

    dialog_->OnBoardConfig();

    EXPECT_EQ(Config().ModalResult(), dlg::IDCANCEL);
    // Cancelling takes nothing back, because the change handler stored the value while it was
    // being typed.
    EXPECT_EQ(g_boardConfig.fifoWrite, 0x42u);
    EXPECT_EQ(g_enteredFifoWrite, 0x42u);
}

// Writes the dialog as a picture a person can compare with its template.
TEST_F(BoardConfig, Screenshot)
{
    Start("sim:1/0a");
    OpenConfig();
    const char *buildDir = std::getenv("MASTERTEST_BUILD_DIR");
    const std::filesystem::path folder = std::filesystem::path(buildDir != nullptr ? buildDir : ".") / "screenshots";
    // Saving a picture does not create missing folders, so the folder is made first; it is no
    // error if it already exists.
    std::filesystem::create_directories(folder);
    const QImage picture = Config().Window()->grab().toImage();
    // An empty grab stops the test here, before anything is written to the picture file.
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / "board-config-dialog.png").string())));
}

} // namespace
