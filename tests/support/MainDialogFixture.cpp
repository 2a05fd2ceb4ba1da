// MainDialogFixture.cpp: building and driving the main dialog in tests.
#include "tests/support/MainDialogFixture.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "board/Boards.h"
#include "frames/FrameWords.h"
#include "master/FifoLoopHandlers.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// The child of a death test runs the test again from its start, in a
// folder of its own inside the parent's, so the parent removes both.
constexpr char kParentDirVariable[] = "MASTERTEST_TEST_DIR";

} // namespace

void MainDialogTest::SetUp()
{
    // Each test starts from the program's start values, whatever the tests
    // before it in this process left behind.
    ResetBoardStateForTests();
    ResetFrameStateForTests();
    ResetMasterStateForTests();
    bench::ResetForTests();

    const char *parent = std::getenv(kParentDirVariable);
    std::string pattern = std::string(parent != nullptr ? parent : "/tmp") + "/mastertest-dialog-XXXXXX";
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

void MainDialogTest::TearDown()
{
    if (dialog_)
        dialog_->DestroyWindow();
    dialog_.reset();
    bench::AfterEmitterWrite(1, nullptr);
    fs::current_path(previousDir_);
    fs::remove_all(dir_);
    if (ownsParentDir_)
        unsetenv(kParentDirVariable);
    ownsParentDir_ = false;
}

void MainDialogTest::Start(std::string_view bench, const char *startFile)
{
    ASSERT_EQ(bench::Configure(bench), "");
    if (startFile != nullptr)
        std::ofstream(dir_ / "plx-i2c.txt") << startFile;
    bench::EnableJournal(true);
    bench::ClearJournal();
    dialog_ = std::make_unique<CMasterTestDlg>();
    ASSERT_TRUE(dialog_->Create());
}

QWidget *MainDialogTest::Item(int id) const
{
    return dialog_->GetDlgItem(id).Widget();
}

void MainDialogTest::TypeMore(int id, std::string_view text)
{
    QWidget *widget = Item(id);
    ASSERT_NE(widget, nullptr) << id;
    widget->setFocus();
    for (std::size_t begin = 0; begin <= text.size();) {
        const std::size_t lf = std::min(text.find('\n', begin), text.size());
        QTest::keyClicks(widget, QString::fromStdString(std::string(text.substr(begin, lf - begin))));
        if (lf < text.size())
            QTest::keyClick(widget, Qt::Key_Return);
        begin = lf + 1;
    }
}

void MainDialogTest::TypeText(int id, std::string_view text)
{
    QWidget *widget = Item(id);
    ASSERT_NE(widget, nullptr) << id;
    widget->setFocus();
    // What is typed replaces the selection in one change, as when the
    // operator selects all and types over it.
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    if (text.empty())
        QTest::keyClick(widget, Qt::Key_Delete);
    TypeMore(id, text);
}

void MainDialogTest::PasteText(int id, std::string_view text)
{
    auto *edit = qobject_cast<QLineEdit *>(Item(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    QGuiApplication::clipboard()->setText(QString::fromStdString(std::string(text)));
    edit->selectAll();
    edit->paste();
}

void MainDialogTest::Click(int id)
{
    auto *button = qobject_cast<QAbstractButton *>(Item(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

void MainDialogTest::Key(int id, int key)
{
    QWidget *widget = Item(id);
    ASSERT_NE(widget, nullptr) << id;
    widget->setFocus();
    QTest::keyClick(widget, static_cast<Qt::Key>(key));
}

std::string MainDialogTest::Text(int id) const
{
    return dialog_->GetDlgItem(id).GetWindowText();
}

bool MainDialogTest::Enabled(int id) const
{
    return dialog_->GetDlgItem(id).IsWindowEnabled();
}

std::vector<bench::Call> MainDialogTest::Calls(std::string_view function)
{
    std::vector<bench::Call> found;
    for (const bench::Call &call : bench::Journal())
        if (call.function == function)
            found.push_back(call);
    return found;
}

std::vector<std::string> MainDialogTest::Functions()
{
    std::vector<std::string> names;
    for (const bench::Call &call : bench::Journal())
        names.push_back(call.function);
    return names;
}

std::vector<std::string> MainDialogTest::Lines()
{
    std::vector<std::string> lines;
    for (const bench::Call &call : bench::Journal())
        lines.push_back(call.line);
    return lines;
}

std::vector<std::string> MainDialogTest::CallsWithoutCard()
{
    std::vector<std::string> found;
    for (const bench::Call &call : bench::Journal()) {
        // The open's handle argument is what it wrote back: null when it failed.
        if (call.function == "PlxPciDeviceOpen")
            continue;
        for (const std::string &arg : call.args)
            if (arg == "null" || arg == "uninitialised" || arg.starts_with("unknown@"))
                found.push_back(call.line);
    }
    return found;
}

} // namespace testsupport
