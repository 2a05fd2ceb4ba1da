// TestSupport.h: what every test executable of the console shares.
//
// - main(): GoogleTest's main, with an environment that creates the
//   QApplication before the first test and deletes it after the last one.
//   Tests do not write a main of their own. (CTest sets QT_QPA_PLATFORM=
//   offscreen and a private XDG_RUNTIME_DIR.)
// - MessageBoxRecorder: while it lives, every message box is recorded
//   instead of shown (its caption and text), and an optional callback runs
//   while the box would be open.
// - FileDialogScript: while it lives, the open and save dialogs take their
//   answers from a queue (a path, or Cancel) and record what was asked.
//   With the queue empty a dialog answers Cancel.
// - PrintTo for QString, so that failing checks show Qt texts as text.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dialogs/Services.h"

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace testsupport {

struct RecordedMessage {
    std::string caption;
    std::string text;
};

class MessageBoxRecorder : public dlg::MessageBoxService {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder() override; // puts the previous service back
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    void Warning(QWidget *owner, const dlg::CString &caption, const dlg::CString &text) override;

    const std::vector<RecordedMessage> &Messages() const { return messages_; }
    // The texts alone, in order.
    std::vector<std::string> Texts() const;
    void Clear() { messages_.clear(); }
    // Runs while each box is "open" (after it was recorded), with its owner.
    void OnOpen(std::function<void(QWidget *owner)> callback) { onOpen_ = std::move(callback); }

private:
    std::vector<RecordedMessage> messages_;
    std::function<void(QWidget *)> onOpen_;
    dlg::MessageBoxService *previous_;
};

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind;
    std::vector<dlg::FileFilter> filters;
};

class FileDialogScript : public dlg::FileDialogService {
public:
    FileDialogScript();
    ~FileDialogScript() override; // puts the previous service back
    FileDialogScript(const FileDialogScript &) = delete;
    FileDialogScript &operator=(const FileDialogScript &) = delete;

    // The next dialog's answer: a full path, or Cancel.
    void Answer(const std::string &path) { answers_.emplace_back(path); }
    void AnswerCancel() { answers_.emplace_back(std::nullopt); }

    std::optional<dlg::CString> GetOpenFileName(QWidget *owner, const std::vector<dlg::FileFilter> &filters) override;
    std::optional<dlg::CString> GetSaveFileName(QWidget *owner, const std::vector<dlg::FileFilter> &filters) override;

    const std::vector<FileDialogRequest> &Requests() const { return requests_; }
    std::size_t UnusedAnswers() const { return answers_.size(); }

private:
    std::optional<dlg::CString> Next(FileDialogKind kind, const std::vector<dlg::FileFilter> &filters);

    std::deque<std::optional<dlg::CString>> answers_;
    std::vector<FileDialogRequest> requests_;
    dlg::FileDialogService *previous_;
};

} // namespace testsupport
