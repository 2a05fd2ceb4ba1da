// BoardDialogFixture.cpp: building and driving the main dialog for board tests.
#include "tests/board/BoardDialogFixture.h"

#include <QAbstractItemView>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/ControlIds.h"

namespace fs = std::filesystem;

void BoardDialogTest::SetUp()
{
    char pattern[] = "/tmp/board-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previousDir_ = fs::current_path();
    fs::current_path(dir_);
    std::ofstream(dir_ / "plx-i2c.txt") << "a0 00 12\n";
}

void BoardDialogTest::TearDown()
{
    if (dialog_)
        dialog_->DestroyWindow();
    dialog_.reset();
    fs::current_path(previousDir_);
    fs::remove_all(dir_);
}

void BoardDialogTest::Start(std::string_view bench)
{
    ASSERT_EQ(bench::Configure(bench), "");
    bench::EnableJournal(true);
    bench::ClearJournal();
    dialog_ = std::make_unique<CMasterTestDlg>();
    ASSERT_TRUE(dialog_->Create());
}

QComboBox *BoardDialogTest::Combo() const
{
    return qobject_cast<QComboBox *>(dialog_->GetDlgItem(ids::kBoardCombo).widget());
}

std::vector<std::string> BoardDialogTest::ComboEntries() const
{
    std::vector<std::string> entries;
    for (int i = 0; i < Combo()->count(); ++i)
        entries.push_back(Combo()->itemText(i).toStdString());
    return entries;
}

void BoardDialogTest::OpenAndCloseList()
{
    QComboBox *combo = Combo();
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    ASSERT_FALSE(combo->view()->isVisible());
}

void BoardDialogTest::ChooseInList(std::string_view entry)
{
    QComboBox *combo = Combo();
    const int target = combo->findText(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
    ASSERT_GE(target, 0) << entry;
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    ASSERT_TRUE(list->isVisible());
    const int from = list->currentIndex().row();
    for (int row = from; row < target; ++row)
        QTest::keyClick(list, Qt::Key_Down);
    for (int row = from; row > target; --row)
        QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_FALSE(list->isVisible());
}

std::string BoardDialogTest::Text(int id) const
{
    return dialog_->GetDlgItem(id).GetWindowText();
}

std::vector<bench::Call> BoardDialogTest::Calls(std::string_view function)
{
    std::vector<bench::Call> found;
    for (const bench::Call &call : bench::Journal())
        if (call.function == function)
            found.push_back(call);
    return found;
}

std::vector<std::string> BoardDialogTest::Lines()
{
    std::vector<std::string> lines;
    for (const bench::Call &call : bench::Journal())
        lines.push_back(call.line);
    return lines;
}

std::vector<std::string> BoardDialogTest::CallsWithoutCard()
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

std::string BenchOf(const std::vector<std::pair<int, int>> &positions)
{
    std::string value = "sim:";
    for (const auto &[bus, slot] : positions) {
        char card[16];
        std::snprintf(card, sizeof card, "%s%x/%02x", value.size() > 4 ? "," : "", bus, slot);
        value += card;
    }
    return value;
}

std::string CaseName(std::string_view text)
{
    std::string name;
    for (char c : text)
        name += (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? c : '_';
    return name.empty() ? "empty" : name;
}
