// Services.h: the platform services that tests replace: message boxes and
// the open/save file dialogs; and the application's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/Types.h"

class QWidget;

namespace dlg {

// The executable's file name without extension, taken at run time; the
// caption of every message box.
CString ApplicationName();

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // A modal warning box with one OK button, owned by `owner` (may be null).
    virtual void Warning(QWidget *owner, const CString &caption, const CString &text) = 0;
};

struct FileFilter {
    CString label;   // as shown, e.g. "Fichiers Texte : *.txt"
    CString pattern; // e.g. "*.txt"; "*.*" matches every file, with or without a dot
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // Full path chosen, or nothing for Cancel. The open dialog accepts a name
    // that does not exist; the save dialog asks before overwriting.
    virtual std::optional<CString> GetOpenFileName(QWidget *owner, const std::vector<FileFilter> &filters) = 0;
    virtual std::optional<CString> GetSaveFileName(QWidget *owner, const std::vector<FileFilter> &filters) = 0;
};

// Install a replacement (tests); nullptr puts the Qt service back. The
// caller keeps ownership.
void SetMessageBoxService(MessageBoxService *service);
void SetFileDialogService(FileDialogService *service);
MessageBoxService &MessageBoxes();
FileDialogService &FileDialogs();

// AfxMessageBox: a warning with OK, captioned with ApplicationName(), owned
// by the dialog that runs modally at the time.
void AfxMessageBox(const CString &text);

} // namespace dlg
