// BoardDialogFixture.cpp: driving the board list in board tests.
#include "tests/board/BoardDialogFixture.h"

#include <QAbstractItemView>
#include <QTest>

#include <cstdio>

#include "dialog/ControlIds.h"

// Works the dialog's board combo box as a user would, with key clicks on its drop-down view, and
// builds bench strings and test names for the tests. The combo is looked up anew through the
// dialog at each use, so a test must have started the dialog first. A failed ASSERT in the list
// drivers returns only from the driver, and the calling test goes on.
QComboBox *BoardDialogTest::Combo() const
{
    return qobject_cast<QComboBox *>(dialog_->GetDlgItem(ids::kBoardCombo).Widget());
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
    // At most one of the two loops runs: from row 1 to row 0 takes one Up, and equal rows send
    // Return alone.
    for (int row = from; row < target; ++row)
        QTest::keyClick(list, Qt::Key_Down);
    for (int row = from; row > target; --row)
        QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_FALSE(list->isVisible());
}

std::string BenchOf(const std::vector<std::pair<int, int>> &positions)
{
    std::string value = "sim:";
    for (const auto &[bus, slot] : positions) {
        char card[16];
        // A value longer than the four characters of "sim:" already holds a card and needs a
        // comma: {0, 10}, {1, 3} gives "sim:0/0a,1/03".
        std::snprintf(card, sizeof card, "%s%x/%02x", value.size() > 4 ? "," : "", bus, slot);
        value += card;
    }
    return value;
}

std::string CaseName(std::string_view text)
{
    std::string name;
    // GoogleTest takes only letters, digits and underscores in a parameter name, and no empty
    // name; "sim:ff/1f" becomes "sim_ff_1f".
    for (char c : text)
        name += (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? c : '_';
    return name.empty() ? "empty" : name;
}
