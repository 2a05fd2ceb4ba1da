// FrameFiles.cpp: the frame saved to and loaded from text files chosen with
// the file dialogs. A file that fails never ends the program: the operator
// is told which file and why, and the frame stays as it was.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dialog/MasterTestDlg.h"
#include "frames/FrameFiles.h"
#include "frames/FrameWords.h"
#include "platform/dialogs/Services.h"
#include "rules/FrameFileSave.h"
#include "rules/HexFile.h"
#include "rules/HexText.h"

CString g_filePath;

namespace {

std::vector<dlg::FileFilter> FrameFileFilters()
{
    return {{"Fichiers Texte : *.txt", "*.txt"}, {"Tous : *.*", "*.*"}};
}

// Reads g_filePath into the frame; on any failure the frame is left alone.
void LoadFrameFile(CMasterTestDlg &dialog)
{
    std::array<std::uint32_t, kFrameWordCount> words{};
    const HexFileRead read = ReadHexFile(g_filePath.c_str(), words);
    if (read.failure != HexFileRead::Failure::None) {
        dlg::AfxMessageBox("Open dalvo file: " + g_filePath + ": " + DescribeReadFailure(read) +
                           ". The frame was not changed.");
        return;
    }
    // A file whose first token is no number holds no frame (a binary file
    // chosen by mistake): the frame is kept, as for a file that cannot be read.
    if (read.stopped && read.values == 0) {
        dlg::AfxMessageBox("Open dalvo file: " + g_filePath + ": " + DescribeStop(read) +
                           ". The frame was not changed.");
        return;
    }

    const int count = TellCut(ClampWordCount(read.values), "Open dalvo file: " + g_filePath, "frame words");
    ClearFrameWords();
    std::copy(words.begin(), words.begin() + count, g_frameWords);
    if (read.stopped)
        dlg::AfxMessageBox("Open dalvo file: " + g_filePath + ": " + DescribeStop(read) +
                           ". Reading stopped there; words loaded: " + std::to_string(count) + ".");
    dialog.m_wordsPerBuffer = count;
    dialog.m_frameText = FormatWordLines(g_frameWords, count);
}

} // namespace

void CMasterTestDlg::OnOpenFrameFile()
{
    if (const std::optional<CString> chosen = dlg::FileDialogs().GetOpenFileName(Window(), FrameFileFilters())) {
        g_filePath = *chosen;
        LoadFrameFile(*this);
    }
    UpdateData(dlg::FALSE);
}

void CMasterTestDlg::OnSaveFrameFile()
{
    const std::optional<CString> chosen = dlg::FileDialogs().GetSaveFileName(Window(), FrameFileFilters());
    if (!chosen)
        return;
    g_filePath = *chosen;

    const int count = TellCut(ClampWordCount(m_wordsPerBuffer), "Save dalvo file", "frame words");
    const FrameFileSave saved = SaveFrameFile(g_filePath, g_frameWords, count);
    if (!saved.ok)
        dlg::AfxMessageBox("Save dalvo file: " + SaveFailureText(g_filePath, saved) + ". The frame was not saved; " +
                           WhatTheSaveLeft(saved, "frame") + ".");
}
