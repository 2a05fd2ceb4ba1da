// I2cPreload.cpp: the start-up I2C frame from "plx-i2c.txt" in the current
// folder; without it the program ends with exit code 1, after saying on the
// standard error which folder it looked in.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dialog/MasterTestDlg.h"
#include "frames/FrameBuild.h"
#include "frames/FrameWords.h"
#include "ops/Frames.h"
#include "platform/dialogs/Services.h"
#include "rules/HexFile.h"

namespace {

constexpr const char *kStartFile = "plx-i2c.txt";
constexpr const char *kNoStartFile = "DuvaVovaviVudov : pas de plx-i2c.txt";
constexpr const char *kCloseFailed = "cloture ratee";
constexpr int kExitNoStartFile = 1;

// The box keeps the console's own short text; the standard error says
// where the file was looked for, since that depends on how the console was
// started (from a shell, from the menu's launcher, from a script).
void ReportStartFileFailure(const HexFileRead &read)
{
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    if (error)
        folder = "the current folder (" + error.message() + ")";
    const std::string program = dlg::ApplicationName();
    if (read.failure == HexFileRead::Failure::Open && read.error == ENOENT) {
        std::fprintf(stderr, "%s: no %s in %s\n", program.c_str(), kStartFile, folder.c_str());
        return;
    }
    const char *why = read.error != 0 ? std::strerror(read.error) : "not a regular file";
    const char *what = read.failure == HexFileRead::Failure::Close ? "could not be closed" : "cannot be read";
    std::fprintf(stderr, "%s: %s in %s %s: %s\n", program.c_str(), kStartFile, folder.c_str(), what, why);
}

// Ends the program at once, from inside the dialog's initialisation: no
// destructor runs, so nothing half-built is torn down.
[[noreturn]] void EndProgram(const char *message, const HexFileRead &read)
{
    ReportStartFileFailure(read);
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
        EndProgram(kNoStartFile, read);
    if (read.failure == HexFileRead::Failure::Close)
        EndProgram(kCloseFailed, read);

    ByteList list{};
    list.count = TellCut(ClampCount(read.values, kByteListCapacity), kStartFile, "numbers");
    for (int i = 0; i < list.count; ++i)
        list.bytes[i] = static_cast<std::uint8_t>(values[i]);
    if (read.stopped)
        dlg::AfxMessageBox(std::string(kStartFile) + ": " + DescribeStop(read) +
                           ". Reading stopped there; numbers kept: " + std::to_string(list.count) + ".");

    m_i2cText = FormatByteList(list.bytes, list.count);
    ShowBuiltFrame(*this, ops::BuildI2cFrame(g_frameWords, list), "I2C frame");
    UpdateData(dlg::FALSE);
}
