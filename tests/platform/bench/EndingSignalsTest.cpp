// EndingSignalsTest.cpp: the drains run before a signal's default action
// ends the process (once each, at a window's end when one is open, never for
// a stop), and a signal the program handles or ignores is never taken.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/card/EndingSignals.h"

namespace {

// The child's end of the pipe its drain and handlers write to.
int g_told = -1;

void Tell(char what) { (void)!::write(g_told, &what, 1); }
void Drain() { Tell('d'); }
void ProgramsHandler(int) { Tell('h'); }

struct Ended {
    std::string told; // what the child wrote, in order
    int status = 0;   // as waitpid gives it
};

// Runs `body` in a child, which writes to g_told; a child stopped by a
// signal is sent SIGCONT once, "[stopped]" marking what it wrote by then.
Ended InChild(const std::function<void()> &body)
{
    Ended ended;
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
        // A group of its own, whose parent is outside it: a stop signal
        // stops it (one sent to an orphaned group is dropped).
        ::setpgid(0, 0);
        ::close(ends[0]);
        g_told = ends[1];
        body();
        ::_exit(0);
    }
    ::close(ends[1]);
    const auto readAll = [&] {
        char c = 0;
        while (::read(ends[0], &c, 1) == 1)
            ended.told += c;
    };
    EXPECT_EQ(::waitpid(child, &ended.status, WUNTRACED), child);
    if (WIFSTOPPED(ended.status)) {
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        readAll();
        ended.told += "[stopped]";
        ::fcntl(ends[0], F_SETFL, 0);
        ::kill(child, SIGCONT);
        EXPECT_EQ(::waitpid(child, &ended.status, 0), child);
    }
    readAll();
    ::close(ends[0]);
    return ended;
}

TEST(EndingSignals, ADrainRunsOnceBeforeTheDefaultActionEndsTheProcess)
{
    const struct {
        const char *name;
        int signal;
        bool inWindow;
        const char *told; // 'w': still alive inside the window, 'a': alive after it
    } cases[] = {
        {"SIGTERM outside a window", SIGTERM, false, "d"},
        {"SIGPIPE outside a window", SIGPIPE, false, "d"},
        {"SIGHUP inside a window, at its end", SIGHUP, true, "wd"},
        {"SIGUSR2 inside a window, at its end", SIGUSR2, true, "wd"},
    };
    for (const auto &c : cases) {
        const Ended ended = InChild([&] {
            bench::DrainBeforeEndingSignals(&Drain);
            bench::DrainBeforeEndingSignals(&Drain); // added once
            if (c.inWindow) {
                const bench::DeferredSignals window;
                ::raise(c.signal);
                Tell('w');
            }
            else {
                ::raise(c.signal);
            }
            Tell('a');
        });
        EXPECT_EQ(ended.told, c.told) << c.name;
        EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == c.signal) << c.name << ": " << ended.status;
    }
}

// A stop is no end: the process stops with no drain run (at the window's
// end when one is open), and goes on.
TEST(EndingSignals, AStopRunsNoDrainAndTheProcessGoesOn)
{
    for (const bool inWindow : {false, true}) {
        const Ended ended = InChild([&] {
            bench::DrainBeforeEndingSignals(&Drain);
            if (inWindow) {
                const bench::DeferredSignals window;
                ::raise(SIGTSTP);
                Tell('w');
            }
            else {
                ::raise(SIGTSTP);
            }
            Tell('a');
        });
        EXPECT_EQ(ended.told, inWindow ? "w[stopped]a" : "[stopped]a") << "in a window: " << inWindow;
        EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) << ended.status;
    }
}

// Handled before the first drain or window, or ignored: the program's
// action stays, inside a window too, and no drain runs. Handled after: the
// program's handler runs, and the drain comes back with the action the
// program put back.
TEST(EndingSignals, ASignalTheProgramHandlesOrIgnoresIsNeverTaken)
{
    const Ended before = InChild([] {
        ::signal(SIGUSR1, &ProgramsHandler);
        ::signal(SIGPIPE, SIG_IGN);
        bench::DrainBeforeEndingSignals(&Drain);
        {
            const bench::DeferredSignals window;
            ::raise(SIGUSR1);
            ::raise(SIGPIPE);
            struct sigaction usr1 {};
            struct sigaction pipe {};
            ::sigaction(SIGUSR1, nullptr, &usr1);
            ::sigaction(SIGPIPE, nullptr, &pipe);
            if (usr1.sa_handler == &ProgramsHandler && pipe.sa_handler == SIG_IGN)
                Tell('k');
        }
        Tell('a');
    });
    EXPECT_EQ(before.told, "hka");
    EXPECT_TRUE(WIFEXITED(before.status) && WEXITSTATUS(before.status) == 0) << before.status;

    const Ended after = InChild([] {
        bench::DrainBeforeEndingSignals(&Drain);
        struct sigaction program {};
        program.sa_handler = &ProgramsHandler;
        sigemptyset(&program.sa_mask);
        struct sigaction previous {};
        ::sigaction(SIGTERM, &program, &previous);
        {
            const bench::DeferredSignals window;
            ::raise(SIGTERM);
            Tell('w');
        }
        ::sigaction(SIGTERM, &previous, nullptr);
        ::raise(SIGTERM);
        Tell('a');
    });
    EXPECT_EQ(after.told, "hwd");
    EXPECT_TRUE(WIFSIGNALED(after.status) && WTERMSIG(after.status) == SIGTERM) << after.status;
}

} // namespace
