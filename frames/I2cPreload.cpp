// I2cPreload.cpp: the start-up I2C frame from "plx-i2c.txt" in the current
// folder; without it the program ends with exit code 1.
#include <array>
#include <cstdio>
#include <cstdlib>

#include "app/MasterTestDlg.h"
#include "frames/FrameBuild.h"
#include "frames/FrameWords.h"
#include "rules/HexFile.h"
#include "platform/dialogs/Services.h"

namespace {

constexpr const char *kStartFile = "plx-i2c.txt";
constexpr const char *kNoStartFile = "DuvaVovaviVudov : pas de plx-i2c.txt";
constexpr const char *kCloseFailed = "cloture ratee";
constexpr int kExitNoStartFile = 1;

// Ends the program at once, from inside the dialog's initialisation: no
// destructor runs, so nothing half-built is torn down.
[[noreturn]] void EndProgram(const char *message)
{
    dlg::AfxMessageBox(message);
    std::fflush(nullptr);
    std::_Exit(kExitNoStartFile);
}

} // namespace

void CMasterTestDlg::PreloadI2cFrame()
{
    std::array<std::uint32_t, kByteListCapacity> values{};
    const HexFileRead read = ReadHexFile(kStartFile, values);
    if (read.failure == HexFileRead::Failure::Open || read.failure == HexFileRead::Failure::NotRegular ||
        read.failure == HexFileRead::Failure::Read)
        EndProgram(kNoStartFile);
    if (read.failure == HexFileRead::Failure::Close)
        EndProgram(kCloseFailed);

    ByteList list{};
    list.count = TellCut(ClampCount(read.values, kByteListCapacity), kStartFile, "numbers");
    for (int i = 0; i < list.count; ++i)
        list.bytes[i] = static_cast<std::uint8_t>(values[i]);
    if (read.stopped)
        dlg::AfxMessageBox(std::string(kStartFile) + ": " + DescribeStop(read) +
                           ". Reading stopped there; numbers kept: " + std::to_string(list.count) + ".");

    m_i2cText = FormatByteList(list.bytes, list.count);
    ClearFrameWords();
    BuildI2cFrame(*this, list);
    UpdateData(dlg::FALSE);
}
