// Recorders.cpp: the message-box recorder and the file-dialog script.
#include "tests/support/TestSupport.h"

namespace testsupport {

// Each object here installs itself as the dialog service when built and puts back the one it found
// when destroyed. Nested objects must therefore go in reverse order, and the service found must
// outlive them.
MessageBoxRecorder::MessageBoxRecorder() : previous_(&dlg::MessageBoxes())
{
    dlg::SetMessageBoxService(this);
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    dlg::SetMessageBoxService(previous_);
}

void MessageBoxRecorder::Warning(QWidget *owner, const dlg::CString &caption, const dlg::CString &text)
{
    // Recorded before the callback runs, so the callback already finds this box in the messages.
    messages_.push_back(RecordedMessage{caption, text});
    if (onOpen_)
        onOpen_(owner);
}

std::vector<std::string> MessageBoxRecorder::Texts() const
{
    std::vector<std::string> result;
    for (const RecordedMessage &message : messages_)
        result.push_back(message.text);
    return result;
}

FileDialogScript::FileDialogScript() : previous_(&dlg::FileDialogs())
{
    dlg::SetFileDialogService(this);
}

FileDialogScript::~FileDialogScript()
{
    dlg::SetFileDialogService(previous_);
}

std::optional<dlg::CString> FileDialogScript::GetOpenFileName(QWidget *, const std::vector<dlg::FileFilter> &filters)
{
    return Next(FileDialogKind::Open, filters);
}

std::optional<dlg::CString> FileDialogScript::GetSaveFileName(QWidget *, const std::vector<dlg::FileFilter> &filters)
{
    return Next(FileDialogKind::Save, filters);
}

std::optional<dlg::CString> FileDialogScript::Next(FileDialogKind kind, const std::vector<dlg::FileFilter> &filters)
{
    // The request is kept even when no answer is queued.
    requests_.push_back(FileDialogRequest{kind, filters});
    if (answers_.empty())
        return std::nullopt;
    // Copied out first, since pop_front destroys the element. A queued Cancel is an empty
    // optional, so the caller cannot tell it from an empty queue.
    std::optional<dlg::CString> answer = answers_.front();
    answers_.pop_front();
    return answer;
}

} // namespace testsupport
