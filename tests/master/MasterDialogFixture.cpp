// MasterDialogFixture.cpp: building and driving the dialog for master tests.
#include "tests/master/MasterDialogFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>

#include "app/ControlIds.h"
#include "master/FifoLoop.h"

namespace fs = std::filesystem;

void MasterDialogTest::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "master-dialog-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previousDir_ = fs::current_path();
    fs::current_path(dir_);
    std::ofstream(dir_ / "plx-i2c.txt") << "a0 00 12 34\n";
}

void MasterDialogTest::TearDown()
{
    if (dialog_)
        dialog_->DestroyWindow();
    dialog_.reset();
    bench::AfterEmitterWrite(1, nullptr);
    fs::current_path(previousDir_);
    fs::remove_all(dir_);
}

void MasterDialogTest::Start(std::string_view bench)
{
    ASSERT_EQ(bench::Configure(bench), "");
    bench::EnableJournal(true);
    dialog_ = std::make_unique<CMasterTestDlg>();
    ASSERT_TRUE(dialog_->Create());
    SetText(ids::kMsPerLoop, "1");
    ASSERT_EQ(g_loopDelayMs, 1u);
    bench::ClearJournal();
}

void MasterDialogTest::Click(int id)
{
    auto *button = qobject_cast<QAbstractButton *>(dialog_->GetDlgItem(id).widget());
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

void MasterDialogTest::PressKey(Qt::Key key)
{
    QWidget *window = dialog_->window();
    QWidget *focus = window->focusWidget();
    QTest::keyClick(focus != nullptr ? focus : window, key);
}

void MasterDialogTest::PressCloseBox()
{
    QCoreApplication::postEvent(dialog_->window(), new QCloseEvent);
}

void MasterDialogTest::SetText(int id, std::string_view text)
{
    dialog_->GetDlgItem(id).SetWindowText(text);
}

void MasterDialogTest::TypeText(int id, std::string_view text)
{
    QWidget *widget = dialog_->GetDlgItem(id).widget();
    ASSERT_NE(widget, nullptr) << id;
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    if (text.empty())
        QTest::keyClick(widget, Qt::Key_Delete);
    QTest::keyClicks(widget, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string MasterDialogTest::Text(int id) const
{
    return dialog_->GetDlgItem(id).GetWindowText();
}

bool MasterDialogTest::Enabled(int id) const
{
    return dialog_->GetDlgItem(id).IsWindowEnabled();
}

void MasterDialogTest::Run(std::string_view count)
{
    SetText(ids::kLoopCount, count);
    Click(ids::kFifoWrite);
}

std::vector<std::string> MasterDialogTest::Functions()
{
    std::vector<std::string> names;
    for (const bench::Call &call : bench::Journal())
        names.push_back(call.function);
    return names;
}

std::vector<bench::Call> MasterDialogTest::Calls(std::string_view function)
{
    std::vector<bench::Call> found;
    for (const bench::Call &call : bench::Journal())
        if (call.function == function)
            found.push_back(call);
    return found;
}

std::size_t MasterDialogTest::Writes()
{
    return Calls("VizuvaduridEmitterFIFOWrite").size();
}

void MasterDialogTest::AtPumpOfLoop(std::uint32_t loop, std::function<void()> action)
{
    QTimer::singleShot(0, [loop, action = std::move(action)]() mutable {
        if (g_loopIndex >= loop)
            action();
        else
            AtPumpOfLoop(loop, std::move(action));
    });
}
