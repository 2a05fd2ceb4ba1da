// FrameDialogFixture.cpp: building and driving the dialog for frames tests.
#include "tests/frames/FrameDialogFixture.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "devices/Dalvo.h"
#include "frames/FrameWords.h"

namespace fs = std::filesystem;

namespace {

// The child of a death test runs the test again from its start, in a
// folder of its own inside the parent's, so the parent removes both.
constexpr char kParentDirVariable[] = "MASTERTEST_FRAMES_TEST_DIR";

} // namespace

void FrameDialogTest::SetUp()
{
    const char *parent = std::getenv(kParentDirVariable);
    std::string pattern = std::string(parent != nullptr ? parent : "/tmp") + "/frames-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Reachable by the ordinary user some tests become.
    fs::permissions(dir_, fs::perms(0755));
    if (parent == nullptr) {
        setenv(kParentDirVariable, dir_.c_str(), 1);
        ownsParentDir_ = true;
    }
    previousDir_ = fs::current_path();
    fs::current_path(dir_);
}

void FrameDialogTest::TearDown()
{
    if (dialog_)
        dialog_->DestroyWindow();
    dialog_.reset();
    fs::current_path(previousDir_);
    fs::remove_all(dir_);
    if (ownsParentDir_)
        unsetenv(kParentDirVariable);
    ownsParentDir_ = false;
}

void FrameDialogTest::Start(std::string_view bench, const char *startFile)
{
    ASSERT_EQ(bench::Configure(bench), "");
    if (startFile != nullptr)
        std::ofstream(dir_ / "plx-i2c.txt") << startFile;
    bench::EnableJournal(true);
    bench::ClearJournal();
    dialog_ = std::make_unique<CMasterTestDlg>();
    ASSERT_TRUE(dialog_->Create());
}

void FrameDialogTest::TypeText(int id, std::string_view text)
{
    QWidget *widget = dialog_->GetDlgItem(id).widget();
    ASSERT_NE(widget, nullptr) << id;
    widget->setFocus();
    // What is typed replaces the selection in one change, as when the
    // operator selects all and types over it.
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    if (text.empty())
        QTest::keyClick(widget, Qt::Key_Delete);
    for (std::size_t begin = 0; begin <= text.size();) {
        const std::size_t lf = std::min(text.find('\n', begin), text.size());
        QTest::keyClicks(widget, QString::fromStdString(std::string(text.substr(begin, lf - begin))));
        if (lf < text.size())
            QTest::keyClick(widget, Qt::Key_Return);
        begin = lf + 1;
    }
}

void FrameDialogTest::TypeLines(int id, std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (std::string_view line : lines) {
        if (line.data() != lines.begin()->data())
            text += '\n';
        text += line;
    }
    TypeText(id, text);
}

void FrameDialogTest::Click(int id)
{
    auto *button = qobject_cast<QAbstractButton *>(dialog_->GetDlgItem(id).widget());
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

std::string FrameDialogTest::Text(int id) const
{
    return dialog_->GetDlgItem(id).GetWindowText();
}

std::vector<bench::Call> FrameDialogTest::Calls()
{
    return bench::Journal();
}

std::vector<bench::Call> FrameDialogTest::Calls(std::string_view function)
{
    std::vector<bench::Call> found;
    for (const bench::Call &call : bench::Journal())
        if (call.function == function)
            found.push_back(call);
    return found;
}

std::vector<std::string> FrameDialogTest::Functions()
{
    std::vector<std::string> names;
    for (const bench::Call &call : bench::Journal())
        names.push_back(call.function);
    return names;
}

std::uint32_t FrameDialogTest::LibraryWord1(std::int32_t (*convert)(const std::uint8_t *, std::uint32_t *, std::int32_t),
                                            std::vector<std::uint8_t> bytes)
{
    std::uint32_t words[DALVO_FRAME_WORDS] = {};
    bench::EnableJournal(false); // the journal keeps the console's calls alone
    convert(bytes.data(), words, static_cast<std::int32_t>(bytes.size()));
    bench::EnableJournal(true);
    return words[1];
}
