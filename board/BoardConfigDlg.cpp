// BoardConfigDlg.cpp: the board configuration dialog: the selected card's
// identity, its memory map as hexadecimal text, and the main dialog's
// handler that runs it.
#include "board/BoardConfigDlg.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "board/BoardConfigIds.h"
#include "board/BoardConfigTemplate.h"
#include "board/MemoryMap.h"
#include "dialog/MasterTestDlg.h"
#include "rules/HexValue.h"

using dlg::Notification;

namespace {

// Eight hexadecimal digits are enough for a full 32-bit map value, such as FFFFFFFF.
constexpr int kMapTextLimit = 8;

// Devices whose memory map the dialog shows from g_boardConfig; for any
// other, the edits keep what they held.
constexpr std::array<std::uint32_t, 7> kMappedDevices{0x0401, 0x0960, 0x1860, 0x3001, 0x30C1, 0x9030, 0xC860};

// Each row ties one edit's change notification to the handler that stores its field. A new map
// edit needs a row here, a pair of lines in DoDataExchange and a line in OnInitDialog.
constexpr std::array<dlg::EventEntry<CBoardConfigDlg>, 7> kEventMap{{
    {ids::kFifoWriteEdit, Notification::EN_CHANGE, &CBoardConfigDlg::OnChangeFifoWrite},
    {ids::kFifoReadEdit, Notification::EN_CHANGE, &CBoardConfigDlg::OnChangeFifoRead},
    {ids::kFlashBaseEdit, Notification::EN_CHANGE, &CBoardConfigDlg::OnChangeFlashBase},
    {ids::kPlxRegBaseEdit, Notification::EN_CHANGE, &CBoardConfigDlg::OnChangePlxRegBase},
    {ids::kRegion0SizeEdit, Notification::EN_CHANGE, &CBoardConfigDlg::OnChangeRegion0Size},
    {ids::kRegion1SizeEdit, Notification::EN_CHANGE, &CBoardConfigDlg::OnChangeRegion1Size},
    // The flash code offset is kept like its siblings, so every map field
    // has an entered value for devices other than the PLX 9030.
    {ids::kFlashCodeOffsetEdit, Notification::EN_CHANGE, &CBoardConfigDlg::OnChangeFlashCodeOffset},
}};

} // namespace

// These texts show only while the selected device is outside kMappedDevices; for the others
// OnInitDialog replaces them before the first display.
CBoardConfigDlg::CBoardConfigDlg()
    : dlg::Dialog(kBoardConfigDialogTemplate)
    , m_flashBase("FFFFFFFF")
    , m_fifoWrite("0")
    , m_fifoRead("100")
    , m_plxRegBase("FFFFFFFF")
{
}

bool CBoardConfigDlg::OnNotify(int id, Notification code)
{
    return dlg::RouteNotification<CBoardConfigDlg>(*this, kEventMap, id, code);
}

void CBoardConfigDlg::DoDataExchange(dlg::DataExchange &dx)
{
    // Each length check follows its own exchange so that it tests the text just moved. One pass
    // moves all seven edits, whichever of them changed.
    dlg::DDX_Text(dx, ids::kFlashBaseEdit, m_flashBase);
    dlg::DDV_MaxChars(dx, m_flashBase, kMapTextLimit);
    dlg::DDX_Text(dx, ids::kFifoWriteEdit, m_fifoWrite);
    dlg::DDV_MaxChars(dx, m_fifoWrite, kMapTextLimit);
    dlg::DDX_Text(dx, ids::kFifoReadEdit, m_fifoRead);
    dlg::DDV_MaxChars(dx, m_fifoRead, kMapTextLimit);
    dlg::DDX_Text(dx, ids::kPlxRegBaseEdit, m_plxRegBase);
    dlg::DDV_MaxChars(dx, m_plxRegBase, kMapTextLimit);
    dlg::DDX_Text(dx, ids::kFlashCodeOffsetEdit, m_flashCodeOffset);
    dlg::DDV_MaxChars(dx, m_flashCodeOffset, kMapTextLimit);
    dlg::DDX_Text(dx, ids::kRegion0SizeEdit, m_region0Size);
    dlg::DDV_MaxChars(dx, m_region0Size, kMapTextLimit);
    dlg::DDX_Text(dx, ids::kRegion1SizeEdit, m_region1Size);
    dlg::DDV_MaxChars(dx, m_region1Size, kMapTextLimit);
}

dlg::BOOL CBoardConfigDlg::OnInitDialog()
{
    dlg::Dialog::OnInitDialog();

    const DeviceLocation &location = g_boardConfig.location;
    char identity[96];
    // The precisions are minimum digits, so 9030, 10b5, slot 0a on bus 0 gives "DeviceID 9030
    // VendeurID 10b5  Slot 0a  Bus 00". Even with eight digits in every field the line takes 66
    // characters and fits the buffer.
    std::snprintf(identity, sizeof identity, "DeviceID %.4x  VendeurID %.4x  Slot %.2x  Bus %.2x",
                  static_cast<unsigned>(location.deviceId), static_cast<unsigned>(location.vendorId),
                  static_cast<unsigned>(location.slotNumber), static_cast<unsigned>(location.busNumber));
    // Set directly on the control, since the identity line has no member in DoDataExchange.
    GetDlgItem(ids::kSelectedDevice).SetWindowText(identity);

    // Matched on the device ID alone; the vendor ID plays no part.
    if (std::ranges::find(kMappedDevices, location.deviceId) != kMappedDevices.end()) {
        m_fifoWrite = FormatHexValue(g_boardConfig.fifoWrite);
        m_region0Size = FormatHexValue(g_boardConfig.region0Size);
        m_fifoRead = FormatHexValue(g_boardConfig.fifoRead);
        m_region1Size = FormatHexValue(g_boardConfig.region1Size);
        m_flashBase = FormatHexValue(g_boardConfig.flashBase);
        m_flashCodeOffset = FormatHexValue(g_boardConfig.flashCodeOffset);
        m_plxRegBase = FormatHexValue(g_boardConfig.plxRegBase);
    }

    // The members reach the edits only here, so it must come after the assignments above. It also
    // runs for unmapped devices, which then show the constructor's texts or those left from the
    // previous opening.
    UpdateData(dlg::FALSE);
    return dlg::TRUE;
}

// `member` has to be a reference to the dialog's own text: a copy made by the caller would predate
// the exchange and leave the stored value one edit behind.
void CBoardConfigDlg::StoreEntered(const dlg::CString &member, std::uint32_t &entered, std::uint32_t &field)
{
    // Until this exchange the member holds the old text: after "10" becomes "100", parsing first
    // would store 0x10 instead of 0x100.
    UpdateData(dlg::TRUE);
    const std::uint32_t value = ParseHexValue(member);
    entered = value;
    // The map changes at once, not when the dialog closes, and no code in this class puts the
    // former value back.
    field = value;
}

// Runs at every change, so intermediate values are stored too: typing 100 into an empty edit
// passes through 0x1 and 0x10.
void CBoardConfigDlg::OnChangeFifoWrite()
{
    StoreEntered(m_fifoWrite, g_enteredFifoWrite, g_boardConfig.fifoWrite);
}

// The template hides this edit, as it does those of region 1, the flash base, the flash code
// offset and the PLX register base, yet all of them take part in the exchange.
void CBoardConfigDlg::OnChangeRegion0Size()
{
    StoreEntered(m_region0Size, g_enteredRegion0Size, g_boardConfig.region0Size);
}

void CBoardConfigDlg::OnChangeFifoRead()
{
    StoreEntered(m_fifoRead, g_enteredFifoRead, g_boardConfig.fifoRead);
}

void CBoardConfigDlg::OnChangeRegion1Size()
{
    StoreEntered(m_region1Size, g_enteredRegion1Size, g_boardConfig.region1Size);
}

void CBoardConfigDlg::OnChangeFlashBase()
{
    StoreEntered(m_flashBase, g_enteredFlashBase, g_boardConfig.flashBase);
}

void CBoardConfigDlg::OnChangeFlashCodeOffset()
{
    StoreEntered(m_flashCodeOffset, g_enteredFlashCodeOffset, g_boardConfig.flashCodeOffset);
}

void CBoardConfigDlg::OnChangePlxRegBase()
{
    StoreEntered(m_plxRegBase, g_enteredPlxRegBase, g_boardConfig.plxRegBase);
}

void CMasterTestDlg::OnBoardConfig()
{
    // The result is not needed, because the change handlers have already written g_boardConfig.
    // The same dialog object serves each opening, which is how its texts last between runs.
    m_configDlg->DoModal();
}
