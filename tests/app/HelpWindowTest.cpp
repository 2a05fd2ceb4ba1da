// HelpWindowTest.cpp: F1 on the real main dialog opens the help window
// beside it (non-modal, owned by the dialog, one at a time) at the manual's
// quick start, Escape or Close shut only the help window, and its text
// tells what the manual page tells.
#include <QPushButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <string>

#include "app/MasterTestApp.h"
#include "dialog/ControlIds.h"
#include "tests/support/MainDialogFixture.h"

namespace {

using testsupport::MainDialogTest;

class HelpWindowTest : public MainDialogTest {
protected:
    // Builds the dialog on the default bench and makes it the application's
    // main window, as start-up does.
    void StartConsole()
    {
        Start();
        theApp.m_pMainWnd = dialog_.get();
    }

    void TearDown() override
    {
        theApp.m_pMainWnd = nullptr;
        MainDialogTest::TearDown();
    }

    void PressF1(int focusId)
    {
        QWidget *focus = Item(focusId);
        ASSERT_NE(focus, nullptr) << focusId;
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_F1);
    }

    // The help windows the main dialog owns.
    QList<QWidget *> HelpWindows() const
    {
        return dialog_->Window()->findChildren<QWidget *>("HelpWindow", Qt::FindDirectChildrenOnly);
    }

    QWidget *OpenHelp()
    {
        PressF1(ids::kExit);
        const QList<QWidget *> windows = HelpWindows();
        return windows.size() == 1 ? windows.front() : nullptr;
    }

    static QString HelpText(QWidget *help) { return help->findChild<QTextBrowser *>("HelpText")->toPlainText(); }
};

// F1 reaches the help from wherever the focus is, and leaves the focused
// control and the dialog's own texts as they were.
class F1WithFocusOn : public HelpWindowTest, public testing::WithParamInterface<int> {};

TEST_P(F1WithFocusOn, OpensTheHelpWindowBesideTheDialog)
{
    StartConsole();
    const int focusId = GetParam();
    const std::string focusedText = Text(focusId);
    const std::string status = Text(ids::kResetBoard);

    PressF1(focusId);

    const QList<QWidget *> windows = HelpWindows();
    ASSERT_EQ(windows.size(), 1);
    QWidget *help = windows.front();
    EXPECT_TRUE(help->isWindow());
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowModality(), Qt::NonModal);
    EXPECT_EQ(help->windowTitle(), "mastertest help");
    EXPECT_TRUE(HelpText(help).contains("plx-i2c.txt"));

    EXPECT_EQ(Text(focusId), focusedText);
    EXPECT_EQ(dialog_->GetWindowText(), "Dalvo");
    EXPECT_EQ(Text(ids::kResetBoard), status);
    EXPECT_FALSE(dialog_->HasEnded());
    EXPECT_TRUE(boxes_.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Controls, F1WithFocusOn,
                         testing::Values(ids::kExit, ids::kFrameEdit, ids::kI2cText, ids::kLoopCount,
                                         ids::kBoardCombo, ids::kFifoWrite));

TEST_F(HelpWindowTest, F1AgainBringsBackTheOpenWindowInsteadOfOpeningAnother)
{
    StartConsole();
    QPointer<QWidget> help = OpenHelp();
    ASSERT_NE(help, nullptr);

    help->showMinimized();
    PressF1(ids::kMsPerLoop);
    ASSERT_EQ(HelpWindows().size(), 1);
    EXPECT_EQ(HelpWindows().front(), help.data());
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isMinimized());

    help->hide();
    PressF1(ids::kJtagText);
    ASSERT_EQ(HelpWindows().size(), 1);
    EXPECT_EQ(HelpWindows().front(), help.data());
    EXPECT_TRUE(help->isVisible());
}

// A new help window shows the quick start as its first line, the reference
// a scroll away above and below; brought back, it keeps where its reader
// scrolled to.
TEST_F(HelpWindowTest, OpensAtTheQuickStart)
{
    StartConsole();
    QWidget *help = OpenHelp();
    ASSERT_NE(help, nullptr);
    auto *text = help->findChild<QTextBrowser *>("HelpText");
    // The first block the text shows, at least in part, from its top.
    const auto firstLine = [text] {
        const int top = text->verticalScrollBar()->value();
        QTextBlock block = text->document()->begin();
        while (block.next().isValid() &&
               text->document()->documentLayout()->blockBoundingRect(block).bottom() <= top)
            block = block.next();
        return block;
    };

    EXPECT_EQ(firstLine().text(), "QUICK START");
    EXPECT_GT(firstLine().blockFormat().headingLevel(), 0);
    EXPECT_GT(text->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(HelpText(help).startsWith("NAME"));
    EXPECT_TRUE(HelpText(help).contains("DESCRIPTION"));

    text->verticalScrollBar()->setValue(0);
    help->hide();
    PressF1(ids::kExit);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(text->verticalScrollBar()->value(), 0);
    EXPECT_EQ(firstLine().text(), "NAME");
}

// The manual's tagged paragraphs (options, keys, files, exit codes) show
// as bullets "term: text", with no line of their own left for the ": ".
TEST_F(HelpWindowTest, ShowsTaggedParagraphsAsBullets)
{
    StartConsole();
    QWidget *help = OpenHelp();
    ASSERT_NE(help, nullptr);
    const QTextDocument *document = help->findChild<QTextBrowser *>("HelpText")->document();
    for (const char *item : {"--help, -h: prints the usage", "--version: prints the version", "Escape: closes the console",
                             "sim:CARD,CARD...: simulated cards", "Frame files: \"Save dalvo file\" writes",
                             "3: there is no display"}) {
        const QTextBlock block = document->find(QString::fromUtf8(item)).block();
        ASSERT_TRUE(block.isValid()) << item;
        EXPECT_NE(block.textList(), nullptr) << item;
        EXPECT_TRUE(block.text().startsWith(QString::fromUtf8(item))) << item;
    }
    EXPECT_FALSE(document->toPlainText().contains(QRegularExpression("(^|\\n): "))) << "a line starts with \": \"";
}

// Escape and the Close button shut the help window, never the console.
class HelpClosedBy : public HelpWindowTest, public testing::WithParamInterface<const char *> {};

TEST_P(HelpClosedBy, ClosesOnlyTheHelpWindow)
{
    StartConsole();
    QPointer<QWidget> help = OpenHelp();
    ASSERT_NE(help, nullptr);

    if (std::string(GetParam()) == "Escape") {
        QTest::keyClick(help->findChild<QTextBrowser *>("HelpText"), Qt::Key_Escape);
    } else {
        QPushButton *close = help->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close);
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(help.isNull()) << "the help window is still there";
    EXPECT_FALSE(dialog_->HasEnded());
    EXPECT_TRUE(dialog_->Window()->isVisible());

    // A closed help window opens anew.
    EXPECT_NE(OpenHelp(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpClosedBy, testing::Values("Escape", "CloseButton"));

TEST_F(HelpWindowTest, GoesWithTheMainDialog)
{
    StartConsole();
    QPointer<QWidget> help = OpenHelp();
    ASSERT_NE(help, nullptr);

    dialog_->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(help.isNull());
}

TEST_F(HelpWindowTest, ScreenshotOfTheHelpOverTheDialog)
{
    StartConsole();
    QWidget *help = OpenHelp();
    ASSERT_NE(help, nullptr);
    const QString dir = qEnvironmentVariable("MASTERTEST_BUILD_DIR") + "/screenshots";
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(help->grab().save(dir + "/help-window.png"));
}

// The manual page as built (from the Markdown the help window shows), as
// plain words: requests and font escapes dropped.
QString ManPageText()
{
    QFile file(qEnvironmentVariable("MASTERTEST_BUILD_DIR") + "/man/mastertest.1");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.fileName().toStdString();
    QString text;
    for (QString line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith(".\\\""))
            continue;
        if (line.startsWith('.'))
            line = line.section(' ', 1); // the request's arguments
        line.replace("\\-", "-").replace("\\&", "").remove(QRegularExpression(R"(\\f[BIRPC])")).remove('"');
        text += line + ' ';
    }
    return text.simplified();
}

// The man page gives options, keys, files and exit codes as tagged
// paragraphs (.TP, the term on its own line), never as bullets.
TEST(ManPageTest, TagsItsOptionsKeysFilesAndExitCodes)
{
    QFile file(qEnvironmentVariable("MASTERTEST_BUILD_DIR") + "/man/mastertest.1");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.fileName().toStdString();
    const QString page = QString::fromUtf8(file.readAll());
    for (const char *tag : {".TP\n\\fB--help\\fP, \\fB-h\\fP\nprints", ".TP\n\\fB--version\\fP\nprints",
                            ".TP\n\\fBEscape\\fP\ncloses", ".TP\n\\fIplx-i2c.txt\\fP\nthe start-up",
                            ".TP\nFrame files\n", ".TP\n\\fB3\\fP\nthere is no display"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(tag))) << tag;
    EXPECT_FALSE(page.contains("\\(bu")) << "a bullet list";
}

// What F1 shows and what `man mastertest` shows tell the same facts.
class HelpAndManPageTell : public HelpWindowTest, public testing::WithParamInterface<const char *> {};

TEST_P(HelpAndManPageTell, TheSameFact)
{
    StartConsole();
    QWidget *help = OpenHelp();
    ASSERT_NE(help, nullptr);
    const QString fact = QString::fromUtf8(GetParam());
    EXPECT_TRUE(HelpText(help).contains(fact)) << "help window lacks: " << GetParam();
    EXPECT_TRUE(ManPageText().contains(fact)) << "man page lacks: " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    Facts, HelpAndManPageTell,
    testing::Values("plx-i2c.txt", "current folder", "~/.local/share/mastertest/",
                    "XDG_DATA_HOME", "the standard error names the folder it looked in", "/usr/share/mastertest/", "exit code 1",
                    "Enter", "Exit", "Escape", "Stop", "Loop Counter", "1000000", "F1", "F2", "Bus log",
                    "the last 1000 calls are kept", "Save dalvo file",
                    "Open dalvo file", "eight upper-case hexadecimal digits", "MASTERTEST_BENCH",
                    "one PLX 9030 card at bus 0, slot 0a", "sim:0/0a,1/03", "sim:2/1f@10b5:9050", "!open", "!reset", "!config",
                    "+eeprom=", "sysfs", "dump:", "lspci -xxx",
                    "exit code 2", "MASTERTEST_TRACE", "T FUNCTION(ARG, ...) = RESULT", "microseconds",
                    "card@BB:SS", "card@BB:SS/mN", "reported once on the standard error", "no display",
                    "bench.md", "trace.md", "registers.md", "MASTERTEST_TRACE_REGISTERS",
                    "T W32 bar2+0x0000 = 0x1C0001A0", "QUICK START", "Cycle completed",
                    "401: ACK, receiver 4 words, emitter 0 words", "cannot write the file: Permission denied",
                    "chmod a-w"));

} // namespace
