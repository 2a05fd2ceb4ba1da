// StopSignalsTest.cpp: a stop signal seen both ways, as the flag a loop asks
// and as the descriptor a server's wait watches, and the actions before it
// given back at its end.
#include <gtest/gtest.h>

#include <poll.h>

#include <csignal>

#include "cli/StopSignals.h"

namespace {

volatile std::sig_atomic_t g_programs = 0;
void ProgramsHandler(int signal) { g_programs = signal; }

bool Readable(int fd)
{
    pollfd wait{fd, POLLIN, 0};
    return ::poll(&wait, 1, 0) == 1 && (wait.revents & POLLIN) != 0;
}

TEST(StopSignals, ASignalTakenSetsTheFlagAndWakesTheDescriptorOnce)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        cli::StopSignals stop({SIGINT, SIGTERM});
        ASSERT_TRUE(stop.Ok());
        EXPECT_EQ(cli::StopSignals::Caught(), 0);
        EXPECT_FALSE(Readable(stop.Fd()));
        EXPECT_EQ(stop.Take(), 0);
        ::raise(signal);
        EXPECT_EQ(cli::StopSignals::Caught(), signal) << strsignal(signal);
        EXPECT_TRUE(Readable(stop.Fd())) << strsignal(signal);
        EXPECT_EQ(stop.Take(), signal);
        EXPECT_FALSE(Readable(stop.Fd())) << strsignal(signal);
        EXPECT_EQ(stop.Take(), 0);
        // The flag stays for the loop that asks after the server read it.
        EXPECT_EQ(cli::StopSignals::Caught(), signal);
    }
}

// Only the signals named are taken; each gets back the action it had, and
// the next one starts with no signal caught.
TEST(StopSignals, TheActionsBeforeComeBackAndOthersAreLeftAlone)
{
    struct sigaction program {};
    program.sa_handler = &ProgramsHandler;
    sigemptyset(&program.sa_mask);
    struct sigaction intBefore {};
    struct sigaction termBefore {};
    ASSERT_EQ(::sigaction(SIGINT, &program, &intBefore), 0);
    ASSERT_EQ(::sigaction(SIGTERM, &program, &termBefore), 0);
    {
        cli::StopSignals stop({SIGINT});
        g_programs = 0;
        ::raise(SIGTERM);
        EXPECT_EQ(g_programs, SIGTERM);
        EXPECT_EQ(cli::StopSignals::Caught(), 0);
        EXPECT_FALSE(Readable(stop.Fd()));
        g_programs = 0;
        ::raise(SIGINT);
        EXPECT_EQ(g_programs, 0);
        EXPECT_EQ(cli::StopSignals::Caught(), SIGINT);
    }
    g_programs = 0;
    ::raise(SIGINT);
    EXPECT_EQ(g_programs, SIGINT);
    {
        const cli::StopSignals next({SIGINT});
        EXPECT_EQ(cli::StopSignals::Caught(), 0);
    }
    ::sigaction(SIGINT, &intBefore, nullptr);
    ::sigaction(SIGTERM, &termBefore, nullptr);
}

} // namespace
