// HelpWindow.cpp: the help window that F1 opens: what the console is for,
// its keys, its files and the environment of the device libraries.
#include "app/HelpWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/dialogs/Dialog.h"
#include "platform/dialogs/WinApp.h"

namespace {

// The same facts as the manual page docs/mastertest.1; keep the two together.
constexpr const char *kHelpHtml = R"(
<h2>mastertest</h2>
<p>A bench test console for PCI cards built on the PLX 9030 bridge, each carrying four
Vizuvadurid serial-bus masters. It finds the cards in the machine, lets you compose I2C and
JTAG frames by hand as hexadecimal text, writes the frame to the emitter FIFO of master 1 of
the chosen card once per loop in a timed loop, reads back the receiver FIFO and the status
register, writes the control register, works the I2C and JTAG buffers, and keeps frames in
text files. Every operation addresses master 1 of the card chosen in the board list at the
top left.</p>

<h3>Starting</h3>
<p>When a card is found, the console reads the start-up I2C frame from the file
<b>plx-i2c.txt</b> in the <b>current folder</b>: hexadecimal numbers separated by white
space, whose low eight bits form the I2C byte list. Without that file it shows a warning and
ends with exit code 1; the standard error names the folder it looked in. Started from a shell,
the current folder is the one you are in. Started from the desktop menu, the console works in
<tt>~/.local/share/mastertest/</tt> (<tt>$XDG_DATA_HOME/mastertest</tt> when XDG_DATA_HOME is
set), which its first start creates with a copy of the sample file; a file that is there
already is kept. The sample comes with the console, in <tt>/usr/share/mastertest/</tt> when it
is installed from its package. Without a card nothing is read, and the button at the bottom
left shows that no board was found.</p>

<h3>Keys</h3>
<table cellspacing="0" cellpadding="3">
<tr><td><b>Enter</b></td><td>presses the default button "Exit": every field is checked, and
the console closes when all of them are valid (a field that is not shows its prompt and keeps
the focus). In the multi-line fields "Dalvo frame", "I2C frame" and "JTAG frame" Enter starts
a new line instead; on a focused button it presses that button.</td></tr>
<tr><td><b>Escape</b></td><td>closes the console without checking the fields, as the window's
close box does. During a FIFO write run it stops the run, as "Stop" does, and the console
closes once the loop has returned.</td></tr>
<tr><td><b>Up</b>, <b>Down</b></td><td>in the "Loop Counter" field (or its small arrows) step
the loop counter by one, from 1 to 1000000.</td></tr>
<tr><td><b>Tab</b></td><td>moves to the next field or button; <b>Shift+Tab</b> back.</td></tr>
<tr><td><b>F1</b></td><td>opens this window.</td></tr>
<tr><td><b>F2</b></td><td>opens the <b>Bus log</b>: this session's device calls with their time,
arguments and result, and what each means on the bus (the frame a FIFO write sends, what a
FIFO read brought back, the status flags); the last 1000 calls are kept, and can be saved as
text.</td></tr>
</table>

<h3>Frame files</h3>
<p>"Save dalvo file" writes the current frame, words/buffer words of it, to a text file that you
choose: one word a line, eight upper-case hexadecimal digits, nothing else. "Open dalvo file"
loads a frame from such a file; it accepts any hexadecimal numbers separated by white space.
The file goes wherever you choose in the file dialog, which opens in the current folder. A file
that cannot be read or written is reported in a message, and the frame stays as it was.</p>

<h3>The bench: MASTERTEST_BENCH</h3>
<p>The device libraries read this environment variable once, at start-up:</p>
<ul>
<li>unset or empty: a simulated bench with one PLX 9030 card at bus 0, slot 0a;</li>
<li><tt>sim:</tt> and a comma-separated list of simulated cards, each <tt>BUS/SLOT</tt> in
hexadecimal, optionally followed by <tt>@VENDOR:DEVICE</tt>, by faults <tt>!open</tt>,
<tt>!reset</tt> or <tt>!config</tt> (the card's opening, reset or configuration reads fail) and
by <tt>+eeprom=FILE</tt> (what the EEPROM behind master 1 starts with), for example
<tt>sim:0/0a,1/03</tt> or <tt>sim:2/1f@10b5:9050</tt>; <tt>sim:</tt> alone is a bench without
a card;</li>
<li><tt>sysfs</tt>: this machine's real PCI bus through libpci (<tt>sysfs:ROOT</tt> reads
<tt>ROOT/bus/pci/devices</tt> instead of <tt>/sys/bus/pci/devices</tt>), and the registers of
its PLX 9030 cards through their resource files (see real-card.md);</li>
<li><tt>dump:FILE</tt>: the PCI configuration space written in FILE as <tt>lspci -xxx</tt>
writes it; its cards have no registers.</li>
</ul>
<p>A malformed value is reported on the standard error, with what is accepted, and the console
ends with exit code 2.</p>

<h3>The call trace: MASTERTEST_TRACE</h3>
<p>Set to a file name, the device libraries append one line to that file for every device
call: <tt>T FUNCTION(ARG, ...) = RESULT</tt>, where T counts microseconds from the first traced
call, numbers are written <tt>0x</tt> and upper-case hexadecimal, a card is
<tt>card@BB:SS</tt>, one of its masters <tt>card@BB:SS/mN</tt>, and byte and word arrays are
given in full. Unset, nothing is written. A file that cannot be opened or written is reported
once on the standard error, and the run goes on untraced. The console itself logs nothing and
keeps no settings between runs.</p>

<h3>Exit status</h3>
<p>0 after a normal close; 1 when plx-i2c.txt is missing or cannot be read at start-up;
2 for a malformed MASTERTEST_BENCH; 3 when there is no display.</p>

<p>More in the manual page (<tt>man mastertest</tt>) and in the documents of
<tt>/usr/share/doc/mastertest/</tt>: bench.md, frames.md and trace.md.</p>
)";

QPointer<QWidget> s_helpWindow;

// The running main dialog's window, which owns the help window.
QWidget *HelpOwner()
{
    dlg::WinApp *app = dlg::WinApp::Current();
    if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->window() != nullptr)
        return app->m_pMainWnd->window();
    return QApplication::activeWindow();
}

// A window of its own beside the dialog; Escape closes it, wherever its
// focus is (the text passes the key on).
class HelpWindow final : public QWidget {
public:
    explicit HelpWindow(QWidget *owner) : QWidget(owner, Qt::Window) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

QWidget *BuildHelpWindow(QWidget *owner)
{
    auto *window = new HelpWindow(owner);
    window->setObjectName("HelpWindow");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("mastertest help");
    window->resize(640, 600);

    auto *text = new QTextBrowser(window);
    text->setObjectName("HelpText");
    text->setHtml(kHelpHtml);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QWidget::close);

    auto *layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    return window;
}

} // namespace

void ShowHelpWindow()
{
    if (s_helpWindow == nullptr)
        s_helpWindow = BuildHelpWindow(HelpOwner());
    // A minimised window would stay minimised through show().
    s_helpWindow->setWindowState(s_helpWindow->windowState() & ~Qt::WindowMinimized);
    s_helpWindow->show();
    s_helpWindow->raise();
    s_helpWindow->activateWindow();
}
