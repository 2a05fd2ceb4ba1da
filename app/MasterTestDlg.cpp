// MasterTestDlg.cpp: the main dialog's construction, its exchange list and
// event map, start-up, Exit, and the small handlers that serve the exchange
// and the frame editor.
#include "dialog/MasterTestDlg.h"

#include <array>
#include <cstdio>

#include "app/MainTemplate.h"
#include "board/BoardConfigDlg.h"
#include "board/Boards.h"
#include "dialog/ControlIds.h"
#include "dialog/StatusLine.h"
#include "ops/LoopPacer.h"

using dlg::Notification;

// Connects the main dialog's controls to its members and handlers, and brings the dialog up. A
// notification is looked up in the event map, and the field handlers then call UpdateData, which
// runs the exchange list: TRUE copies controls into members, FALSE copies members into controls.
// Start-up scans for cards into the shared g_boards and g_boardCount, then either shows that there
// is none or fills the list, opens the cards and selects one.
CString g_wordsText;

namespace {

// The frame editor holds a whole frame buffer: 256 words of eight digits
// with CR LF take 2558 characters.
constexpr int kFrameTextLimit = 2560;

// These limits serve both the check on a typed count and the range of the spin arrows, so the two
// ways of setting it agree.
constexpr int kLoopCountMin = 1;
constexpr int kLoopCountMax = 1000000;

// The array size has to follow the rows: one row too many does not compile, and one too few leaves
// an empty entry at the end. The loop count edit has no row, so its text reaches m_loopCount at
// the next UpdateData(TRUE) that another control causes.
constexpr std::array<dlg::EventEntry<CMasterTestDlg>, 27> kEventMap{{
    {ids::kFifoWrite, Notification::BN_CLICKED, &CMasterTestDlg::OnFifoWrite},
    {ids::kBoardCombo, Notification::CBN_CLOSEUP, &CMasterTestDlg::OnCloseupBoardCombo},
    {ids::kStop, Notification::BN_CLICKED, &CMasterTestDlg::OnStop},
    {ids::kBoardConfig, Notification::BN_CLICKED, &CMasterTestDlg::OnBoardConfig},
    {ids::kFrameEdit, Notification::EN_CHANGE, &CMasterTestDlg::OnChangeFrameText},
    {ids::kWordsPerBuffer, Notification::EN_CHANGE, &CMasterTestDlg::OnChangeWordsPerBuffer},
    {ids::kCopyFrame, Notification::BN_CLICKED, &CMasterTestDlg::OnCopyFrame},
    {ids::kPasteFrame, Notification::BN_CLICKED, &CMasterTestDlg::OnPasteFrame},
    {ids::kResetEveryLoop, Notification::BN_CLICKED, &CMasterTestDlg::OnFieldChanged},
    {ids::kResetBoard, Notification::BN_CLICKED, &CMasterTestDlg::OnResetBoard},
    {ids::kMsPerLoop, Notification::EN_CHANGE, &CMasterTestDlg::OnChangeMsPerLoop},
    {ids::kI2cText, Notification::EN_CHANGE, &CMasterTestDlg::OnFieldChanged},
    {ids::kI2cToFrame, Notification::BN_CLICKED, &CMasterTestDlg::OnI2cToFrame},
    {ids::kFifoRead, Notification::BN_CLICKED, &CMasterTestDlg::OnFifoRead},
    {ids::kStatusRead, Notification::BN_CLICKED, &CMasterTestDlg::OnStatusRead},
    {ids::kCtrlText, Notification::EN_CHANGE, &CMasterTestDlg::OnFieldChanged},
    {ids::kCtrlWrite, Notification::BN_CLICKED, &CMasterTestDlg::OnCtrlWrite},
    {ids::kI2cReadCount, Notification::EN_CHANGE, &CMasterTestDlg::OnFieldChanged},
    {ids::kReadI2cBuffer, Notification::BN_CLICKED, &CMasterTestDlg::OnReadI2cBuffer},
    {ids::kWriteI2cBuffer, Notification::BN_CLICKED, &CMasterTestDlg::OnWriteI2cBuffer},
    {ids::kWriteTdiBuffer, Notification::BN_CLICKED, &CMasterTestDlg::OnWriteTdiBuffer},
    {ids::kTdiToFrame, Notification::BN_CLICKED, &CMasterTestDlg::OnTdiToFrame},
    {ids::kTmsToFrame, Notification::BN_CLICKED, &CMasterTestDlg::OnTmsToFrame},
    {ids::kWriteTmsBuffer, Notification::BN_CLICKED, &CMasterTestDlg::OnWriteTmsBuffer},
    {ids::kJtagText, Notification::EN_CHANGE, &CMasterTestDlg::OnFieldChanged},
    {ids::kOpenFrameFile, Notification::BN_CLICKED, &CMasterTestDlg::OnOpenFrameFile},
    {ids::kSaveFrameFile, Notification::BN_CLICKED, &CMasterTestDlg::OnSaveFrameFile},
}};

} // namespace

CMasterTestDlg::CMasterTestDlg()
    : dlg::Dialog(kMainDialogTemplate),
      m_configDlg(new CBoardConfigDlg, [](CBoardConfigDlg *dialog) { delete dialog; })
{
}

bool CMasterTestDlg::RouteNotification(int id, Notification code)
{
    return dlg::RouteNotification<CMasterTestDlg>(*this, kEventMap, id, code);
}

// Each check stands right after the exchange of its own field. Placed before it, the check would
// test the value from the previous exchange.
void CMasterTestDlg::ExchangeData(dlg::DataExchange &dx)
{
    dlg::DDX_Control(dx, ids::kFrameEdit, m_frameEdit);
    dlg::DDX_Control(dx, ids::kLoopSpin, m_loopSpin);
    dlg::DDX_Check(dx, ids::kResetEveryLoop, m_resetEveryLoop);
    dlg::DDX_Text(dx, ids::kLoopCount, m_loopCount);
    dlg::DDV_MinMaxDouble(dx, m_loopCount, kLoopCountMin, kLoopCountMax);
    dlg::DDX_CBString(dx, ids::kBoardCombo, m_boardName);
    dlg::DDX_Text(dx, ids::kFrameEdit, m_frameText);
    dlg::DDV_MaxChars(dx, m_frameText, kFrameTextLimit);
    dlg::DDX_Text(dx, ids::kWordsPerBuffer, m_wordsPerBuffer);
    dlg::DDV_MinMaxInt(dx, m_wordsPerBuffer, 1, 256);
    dlg::DDX_Text(dx, ids::kMsPerLoop, m_msPerLoop);
    dlg::DDV_MinMaxDWord(dx, m_msPerLoop, 1, kMaxMsPerLoop);
    dlg::DDX_Text(dx, ids::kI2cText, m_i2cText);
    dlg::DDX_Text(dx, ids::kReadText, m_readText);
    dlg::DDX_Text(dx, ids::kCtrlText, m_ctrlText);
    dlg::DDV_MaxChars(dx, m_ctrlText, 2);
    dlg::DDX_Text(dx, ids::kI2cReadCount, m_i2cReadCount);
    dlg::DDX_Text(dx, ids::kJtagText, m_jtagText);
}

BOOL CMasterTestDlg::InitDialog()
{
    // Has to come first, because the rich edit and the spin used below are bound by the first
    // exchange.
    dlg::Dialog::OnInitDialog();

    // A rich edit reports changes only once its event mask asks for them.
    m_frameEdit.SetEventMask(m_frameEdit.GetEventMask() | dlg::ENM_CHANGE);

    std::snprintf(g_textBuf, sizeof g_textBuf, "Dalvo");
    SetWindowText(g_textBuf);

    InitLoopCounter();

    const dlg::Wnd statusLine = GetDlgItem(ids::kResetBoard);
    g_boardCount = ScanPciBoards(g_boards);
    TellCardsOutsideScan();
    // Without a card the message goes to both the board list and the status line, and start-up
    // ends before anything is opened or preloaded.
    if (g_boardCount == 0) {
        m_boardName = "No Vizuvadurid board found.";
        statusLine.SetWindowText(m_boardName);
        UpdateData(dlg::FALSE);
        DisableControlsWithoutBoard();
        return dlg::TRUE;
    }

    FillBoardCombo();
    OpenBoards();
    PreloadI2cFrame();
    // The members go out to the controls before the selection handler runs, so a handler that
    // reads the controls back finds the start values. The second UpdateData shows what the handler
    // changed.
    UpdateData(dlg::FALSE);
    OnCloseupBoardCombo();
    UpdateData(dlg::FALSE);
    return dlg::TRUE;
}

void CMasterTestDlg::InitLoopCounter()
{
    // Sets just the member; the edit shows 1 after the UpdateData(FALSE) later in start-up.
    m_loopCount = 1;
    m_loopSpin.SetRange32(kLoopCountMin, kLoopCountMax);
}

void CMasterTestDlg::DisableControlsWithoutBoard()
{
    // The frame editor and the file buttons are not listed, so frames can still be edited, opened
    // and saved without a card.
    for (int id : {ids::kFifoWrite, ids::kStop, ids::kLoopSpin, ids::kLoopCount, ids::kLogToFile, ids::kFifoRead})
        GetDlgItem(id).EnableWindow(false);
}

void CMasterTestDlg::Exit()
{
    // OnStop follows whether or not a loop is running, so a run in progress is told to stop when
    // the dialog is closed.
    dlg::Dialog::OnOK();
    OnStop();
}

void CMasterTestDlg::OnFieldChanged()
{
    // Reads all the exchanged fields, not just the changed one, so a bad value elsewhere is
    // checked here too.
    UpdateData(dlg::TRUE);
}

void CMasterTestDlg::OnChangeWordsPerBuffer()
{
    // An empty field is left alone, so the operator can clear it and type a
    // new count without a prompt.
    g_wordsText = GetDlgItem(ids::kWordsPerBuffer).GetWindowText();
    // While the field is empty this handler leaves m_wordsPerBuffer at its last value. Typing 64
    // then passes through 6, which is also within 1 to 256.
    if (!g_wordsText.empty())
        UpdateData(dlg::TRUE);
}

void CMasterTestDlg::OnCopyFrame()
{
    m_frameEdit.Copy();
}

void CMasterTestDlg::OnPasteFrame()
{
    // The paste changes the text, so the EN_CHANGE enabled at start-up leads to OnChangeFrameText
    // and no update is needed here.
    m_frameEdit.Paste();
}
