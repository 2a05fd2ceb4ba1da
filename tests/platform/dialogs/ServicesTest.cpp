// ServicesTest.cpp: the Qt message box and file dialogs behind the
// services, answered from inside their modal loops.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/dialogs/Services.h"

namespace {

// Calls the blocking message box and file dialog services and answers them from a zero-delay timer
// that fires inside the modal loop they start. Each test queues its answer with WhenOpen before it
// makes the call, since the call does not return until the dialog has been closed. The queued
// lambdas copy what the dialog showed into locals of the test, and the expectations run once the
// service has returned. The file dialog tests share this filter list and work in temporary
// directories.
const std::vector<dlg::FileFilter> kFilters{{"Fichiers Texte : *.txt", "*.txt"}, {"Tous : *.*", "*.*"}};

// Runs `action` on the modal widget once it is open.
template <class W>
void WhenOpen(std::function<void(W *)> action)
{
    // A zero timeout fires on the next pass of an event loop, here the one run by the modal call.
    // The lambda keeps its own copy of `action`, because WhenOpen returns before it runs.
    QTimer::singleShot(0, [action] {
        auto *widget = qobject_cast<W *>(QApplication::activeModalWidget());
        ASSERT_NE(widget, nullptr);
        action(widget);
    });
}

TEST(MessageBoxService, WarningWithOkCaptionedByTheApplication)
{
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    WhenOpen<QMessageBox>([&](QMessageBox *box) {
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        // The click ends the modal loop and lets AfxMessageBox return, so all that is to be
        // compared has been copied out of the box before it.
        box->button(QMessageBox::Ok)->click();
    });
    dlg::AfxMessageBox("Please enter a number.");
    EXPECT_EQ(caption.toStdString(), dlg::ApplicationName());
    EXPECT_EQ(text, "Please enter a number.");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, 1);
}

// The patterns Qt takes from a name filter: those inside its parentheses.
QStringList PatternsOf(const QString &filter)
{
    // The search runs from the end, so parentheses inside the label do no harm: "A (b) (*.txt
    // *.log)" gives "*.txt" and "*.log".
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    // A missing parenthesis leaves -1: a missing `(` is caught by the first test, a missing `)` by
    // the second, as -1 is below any found position.
    if (open < 0 || close < open)
        return {};
    return filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Chooses the filter `label`, types `name` and accepts.
void ChooseInFileDialog(QFileDialog *dialog, const QString &label, const QString &name, QStringList &labelsShown)
{
    // These object names belong to the child widgets of Qt's own file dialog, so the lookup
    // depends on the dialog not being a native one.
    auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    for (int i = 0; i < types->count(); ++i)
        labelsShown.append(types->itemText(i));
    // The label's position in the combo box serves as the index into nameFilters(), whose strings
    // also carry the patterns. `labelsShown` must be empty on entry, or the index would be
    // shifted.
    dialog->selectNameFilter(dialog->nameFilters().at(labelsShown.indexOf(label)));
    auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(fileName, nullptr);
    fileName->setText(name);
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    // The button is found by its role and not by its text, so the same loop accepts both the open
    // and the save dialog.
    for (QAbstractButton *button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->click();
    }
}

TEST(FileDialogService, OpenShowsTheLabelsAndTakesANameThatDoesNotExist)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList labels;
    bool nonNative = false;
    WhenOpen<QFileDialog>([&](QFileDialog *dialog) {
        nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
        dialog->setDirectory(dir.path());
        ChooseInFileDialog(dialog, "Tous : *.*", "not-there-yet", labels);
    });
    const std::optional<dlg::CString> path = dlg::FileDialogs().GetOpenFileName(nullptr, kFilters);
    EXPECT_TRUE(nonNative);
    EXPECT_EQ(labels, (QStringList{"Fichiers Texte : *.txt", "Tous : *.*"}));
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, (dir.path() + "/not-there-yet").toStdString());
}

TEST(FileDialogService, AllFilesMatchesNamesWithoutADot)
{
    QTemporaryDir dir;
    std::ofstream(dir.filePath("README").toStdString()) << "x";
    std::ofstream(dir.filePath("frame.txt").toStdString()) << "x";
    QStringList matchedByAll, matchedByText;
    WhenOpen<QFileDialog>([&](QFileDialog *dialog) {
        const QStringList filters = dialog->nameFilters();
        ASSERT_EQ(filters.size(), 2);
        const QDir folder(dir.path());
        matchedByText = folder.entryList(PatternsOf(filters.at(0)), QDir::Files, QDir::Name);
        // README is listed only if the pattern for all files needs no dot, which a literal "*.*"
        // would. Sorting by name gives the expected lists a fixed order.
        matchedByAll = folder.entryList(PatternsOf(filters.at(1)), QDir::Files, QDir::Name);
        dialog->reject();
    });
    EXPECT_FALSE(dlg::FileDialogs().GetOpenFileName(nullptr, kFilters).has_value()) << "Cancel gives nothing";
    EXPECT_EQ(matchedByText, QStringList{"frame.txt"});
    EXPECT_EQ(matchedByAll, (QStringList{"README", "frame.txt"}));
}

TEST(FileDialogService, SaveAsksBeforeOverwriting)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("frame.txt");
    std::ofstream(existing.toStdString()) << "x";
    QStringList labels;
    bool asked = false;
    WhenOpen<QFileDialog>([&](QFileDialog *dialog) {
        dialog->setDirectory(dir.path());
        // This has to be queued before the accepting click: that click opens the overwrite
        // question in a nested modal loop and comes back only after the question has been
        // answered.
        WhenOpen<QMessageBox>([&](QMessageBox *question) {
            asked = true;
            question->button(QMessageBox::Yes)->click();
        });
        ChooseInFileDialog(dialog, "Fichiers Texte : *.txt", "frame.txt", labels);
    });
    const std::optional<dlg::CString> path = dlg::FileDialogs().GetSaveFileName(nullptr, kFilters);
    EXPECT_TRUE(asked);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, existing.toStdString());
}

} // namespace
