// Services.cpp: message boxes and file dialogs on Qt, replaceable by tests;
// the application's name.
#include "platform/dialogs/Services.h"

#include <QFileDialog>
#include <cerrno>
#include <QMessageBox>
#include <filesystem>
#include <system_error>

#include "platform/dialogs/Dialog.h"
#include "platform/dialogs/LineEnds.h"
#include "platform/dialogs/ModalState.h"

namespace dlg {

namespace {

class QtMessageBoxService : public MessageBoxService {
public:
    void Warning(QWidget *owner, const CString &caption, const CString &text) override
    {
        QMessageBox box(QMessageBox::Warning, ToQString(caption), ToQString(text), QMessageBox::Ok, owner);
        box.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
        box.exec();
    }
};

// Qt's name filters take their patterns from the parentheses, which the
// dialog hides, so the labels show exactly as given. "*.*" becomes "*": it
// matches every file, with or without a dot, as on the platform.
QStringList NameFilters(const std::vector<FileFilter> &filters)
{
    QStringList result;
    for (const FileFilter &filter : filters) {
        QString patterns = ToQString(filter.pattern);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QStringList each = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString &pattern : each) {
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        result.append(ToQString(filter.label) + QStringLiteral(" (") + each.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return result;
}

std::optional<CString> RunFileDialog(QWidget *owner, const std::vector<FileFilter> &filters,
                                     QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(mode);
    // Any name: the open dialog takes a file that does not exist yet, and
    // the save dialog asks before it overwrites one (Qt's default).
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(filters));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

class QtFileDialogService : public FileDialogService {
public:
    std::optional<CString> GetOpenFileName(QWidget *owner, const std::vector<FileFilter> &filters) override
    {
        return RunFileDialog(owner, filters, QFileDialog::AcceptOpen);
    }
    std::optional<CString> GetSaveFileName(QWidget *owner, const std::vector<FileFilter> &filters) override
    {
        return RunFileDialog(owner, filters, QFileDialog::AcceptSave);
    }
};

QtMessageBoxService g_qtMessageBoxes;
QtFileDialogService g_qtFileDialogs;
MessageBoxService *g_messageBoxes = &g_qtMessageBoxes;
FileDialogService *g_fileDialogs = &g_qtFileDialogs;

} // namespace

CString ApplicationName()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty())
        return std::filesystem::path(program_invocation_short_name).stem().string();
    return executable.stem().string();
}

void SetMessageBoxService(MessageBoxService *service)
{
    g_messageBoxes = service != nullptr ? service : &g_qtMessageBoxes;
}

void SetFileDialogService(FileDialogService *service)
{
    g_fileDialogs = service != nullptr ? service : &g_qtFileDialogs;
}

MessageBoxService &MessageBoxes() { return *g_messageBoxes; }
FileDialogService &FileDialogs() { return *g_fileDialogs; }

void AfxMessageBox(const CString &text)
{
    Dialog *owner = CurrentModalDialog();
    MessageBoxes().Warning(owner != nullptr ? owner->Window() : nullptr, ApplicationName(), text);
}

} // namespace dlg
