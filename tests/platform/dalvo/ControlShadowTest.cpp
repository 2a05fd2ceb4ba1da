// ControlShadowTest.cpp: the driver's shadow of each master's CONTROL: a
// held frame reads STATUS and nothing else once CONTROL is known, restores
// what the caller last set and never a HOLD it did not set; resets and a
// fresh window make CONTROL known or unknown as the card left it. And the
// signals that would end the process inside a held write wait for its end.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "devices/Dalvo.h"
#include "platform/bench/Bench.h"
#include "platform/card/EndingSignals.h"
#include "platform/registers/MasterRegisters.h"
#include "tests/platform/TestWindow.h"

namespace {

namespace reg = regs::master;

Access R(std::uint32_t offset, std::uint32_t value) { return {false, 2, reg::Block(1) + offset, value}; }
Access W(std::uint32_t offset, std::uint32_t value) { return {true, 2, reg::Block(1) + offset, value}; }

// Master 1 of the card at 0/0a on a window of zeros whose CONTROL reads
// `control`, whatever is written (so a reset is done at once).
struct Master1 {
    explicit Master1(std::uint32_t control) : card(std::make_shared<TestCard>(0, false))
    {
        EXPECT_EQ(bench::Configure("sim:0/0a"), "");
        DeviceLocation location{0x9030, 0x10B5, 0, 0x0A, ""};
        EXPECT_EQ(PlxPciDeviceOpen(&location, &handle), PLX_STATUS_OK);
        card->bar2[(reg::Block(1) + reg::kControl) / 4] = control;
        EXPECT_TRUE(bench::ReplaceWindow(0, 0x0A, std::make_unique<TestWindow>(card)));
        EXPECT_EQ(VizuvaduridInit(&master, 1, handle), PLX_STATUS_OK);
    }
    // The accesses of one two-word frame.
    std::vector<Access> Frame()
    {
        card->accesses.clear();
        const std::uint32_t words[] = {0x11111111, 0x22222222};
        EXPECT_EQ(VizuvaduridEmitterFIFOWrite(&master, words, 2), PLX_STATUS_OK);
        return card->accesses;
    }
    std::shared_ptr<TestCard> card;
    PlxDeviceHandle handle = nullptr;
    MasterDescriptor master{};
};

std::vector<Access> Held(std::uint32_t control, bool readsControl, std::uint32_t found = 0)
{
    std::vector<Access> accesses{R(reg::kStatus, 0)};
    if (readsControl)
        accesses.push_back(R(reg::kControl, found));
    accesses.insert(accesses.end(), {W(reg::kControl, control | DALVO_CTRL_HOLD), W(reg::kEmitterPort, 0x11111111),
                                     W(reg::kEmitterPort, 0x22222222), W(reg::kControl, control)});
    return accesses;
}

struct ShadowCase {
    const char *what;
    std::uint32_t foundAtStart;                 // CONTROL as the window first reads
    std::function<void(Master1 &)> before;      // what the caller does before the frame
    std::vector<Access> frame;                  // that frame's accesses
};

TEST(ControlShadow, AHeldFrameReadsControlOnlyWhenItIsNotKnown)
{
    const std::vector<ShadowCase> cases{
        {"the first frame on a window", 0, [](Master1 &) {}, Held(0, true)},
        {"the second frame", 0, [](Master1 &m) { m.Frame(); }, Held(0, false)},
        {"a HOLD found set is not kept", DALVO_CTRL_HOLD | DALVO_CTRL_LOOPBACK, [](Master1 &) {},
         Held(DALVO_CTRL_LOOPBACK, true, DALVO_CTRL_HOLD | DALVO_CTRL_LOOPBACK)},
        {"the caller's control write", 0,
         [](Master1 &m) { EXPECT_EQ(VizuvaduridCtrlWrite(&m.master, DALVO_CTRL_LOOPBACK), PLX_STATUS_OK); },
         Held(DALVO_CTRL_LOOPBACK, false)},
        {"a HOLD the caller set is kept", 0,
         [](Master1 &m) { EXPECT_EQ(VizuvaduridCtrlWrite(&m.master, DALVO_CTRL_HOLD), PLX_STATUS_OK); },
         Held(DALVO_CTRL_HOLD, false)},
        {"after a master reset", DALVO_CTRL_LOOPBACK,
         [](Master1 &m) { EXPECT_EQ(VizuvaduridReset(&m.master), PLX_STATUS_OK); }, Held(0, false)},
        {"after a card reset", DALVO_CTRL_LOOPBACK,
         [](Master1 &m) { EXPECT_EQ(PlxPciBoardReset(m.handle), PLX_STATUS_OK); }, Held(0, false)},
    };
    for (const ShadowCase &test : cases) {
        SCOPED_TRACE(test.what);
        Master1 m(test.foundAtStart);
        test.before(m);
        EXPECT_EQ(m.Frame(), test.frame);
    }
}

// A failed reset leaves CONTROL unknown: the next frame reads it.
TEST(ControlShadow, AFailedResetLeavesControlToBeReadAgain)
{
    Master1 m(0);
    m.Frame();
    m.card->stuck[{2, reg::Block(1) + reg::kCommand}] = reg::kCommandReset; // never done
    EXPECT_EQ(VizuvaduridReset(&m.master), PLX_STATUS_TIMEOUT);
    EXPECT_EQ(m.Frame(), Held(0, true));
}

// A child sent SIGTERM inside a window ends only once the window closes,
// by the signal, as it would have without the window.
TEST(DeferredSignals, ASignalInsideTheWindowEndsTheProcessWhenTheWindowCloses)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            const bench::DeferredSignals deferred;
            ::raise(SIGTERM);
            (void)!::write(pipeFds[1], "w", 1); // still alive inside the window
        }
        (void)!::write(pipeFds[1], "a", 1); // never: the window's end delivers it
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string written;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1)
        written += c;
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(written, "w");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Outside a window the handler gives the signal its own action at once; a
// signal the program handles itself is left to it, inside a window too.
TEST(DeferredSignals, OutsideTheWindowAndForHandledSignalsNothingChanges)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static volatile sig_atomic_t handled = 0;
        ::signal(SIGUSR1, [](int) { handled = 1; });
        {
            const bench::DeferredSignals deferred;
            ::raise(SIGUSR1);
            if (handled != 1)
                ::_exit(1);
        }
        ::raise(SIGTERM);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

} // namespace
