// ScreenshotTest.cpp: the main dialog at its template size, every visible
// control inside it, and a picture of it (tests/main-dialog.png in the
// build folder) for a person to compare with the template.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include "dialog/ControlIds.h"
#include "tests/support/MainDialogFixture.h"

namespace {

using testsupport::MainDialogTest;

class ScreenshotTest : public MainDialogTest {};

TEST_F(ScreenshotTest, TheDialogHasItsTemplateSizeAndHoldsEveryControl)
{
    Start();
    QWidget *window = dialog_->Window();
    // 447 x 319 dialog units of Courier New 10 pt (8 x 15 pixels).
    EXPECT_EQ(window->size(), QSize(894, 598));
    const QRect client = window->rect();
    for (const dlg::ControlSpec &row : dialog_->Template().controls) {
        if (row.id < 0 || row.id == ids::kBoardCombo)
            continue; // the combo's height includes its dropped-down list
        QWidget *control = Item(row.id);
        ASSERT_NE(control, nullptr) << row.id;
        EXPECT_TRUE(client.contains(control->geometry())) << row.id;
    }

    // CTest runs this case alone and within its whole executable at the same
    // time: each process writes a file of its own and renames it into place,
    // so neither reads the other's half-written picture.
    const QString path = qEnvironmentVariable("MASTERTEST_BUILD_DIR") + "/tests/main-dialog.png";
    const QString own = path + "." + QString::number(QCoreApplication::applicationPid()) + ".png";
    const QPixmap shot = window->grab();
    ASSERT_TRUE(shot.save(own));
    EXPECT_EQ(QImage(own).size(), QSize(894, 598));
    QFile::remove(path);
    EXPECT_TRUE(QFile::rename(own, path));
}

} // namespace
