// main.cpp: entry point of mastertest-cli.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "cli/Session.h"
#include "devices/PlxApi.h"

namespace {

// Whatever the command did, output that did not reach standard output
// makes it fail.
int Finish(int status)
{
    const int output = cli::FlushOutput();
    return output != cli::kExitDone ? output : status;
}

// The states of the cards that keep one (+state=FILE) written before the
// tool ends: one that cannot be written fails a command that had done its
// work (exit status 3, its reason as the error); a command that failed
// keeps its own status and error line, and the reason is told beside it.
int SaveKeptCards(int status)
{
    char reason[512];
    if (PlxBenchSave(reason, sizeof reason) == PLX_STATUS_OK)
        return status;
    const std::string before = cli::LastError();
    cli::PrintError("", reason);
    if (status == cli::kExitDone)
        return cli::kExitDevice;
    cli::KeepError(before);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    cli::HoldStandardStreams();
    // A trace past the file size limit (ulimit -f) fails its writes instead
    // of killing the tool, as in the console.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const cli::CommandLine parsed = cli::ParseCommandLine(args);
    switch (parsed.action) {
    case cli::CommandLine::Action::Help: cli::PrintText(cli::HelpText(parsed.helpCommand)); return Finish(0);
    case cli::CommandLine::Action::Version: std::fputs(cli::VersionText().c_str(), stdout); return Finish(0);
    case cli::CommandLine::Action::Error:
        cli::PrintError("", parsed.error);
        if (parsed.command.json)
            cli::PrintErrorObject(cli::kExitUsage);
        return Finish(cli::kExitUsage);
    case cli::CommandLine::Action::Execute: break;
    }
    // The library ends the process at its first call on a bench that
    // MASTERTEST_BENCH describes badly; asked first, the error also takes
    // the tool's own form (--json). The message is on standard error.
    if (char reason[512]; PlxBenchCheck(reason, sizeof reason) != PLX_STATUS_OK) {
        cli::KeepError(reason);
        if (parsed.command.json)
            cli::PrintErrorObject(cli::kExitUsage);
        return Finish(cli::kExitUsage);
    }
    cli::Session session;
    // Only the cards the command works on are opened, when it runs: probe
    // opens none (an open enables decoding and clears bits).
    session.Start(parsed.command.waitSeconds);
    const int status = SaveKeptCards(session.Execute(parsed.command));
    if (status != cli::kExitDone && parsed.command.json)
        cli::PrintErrorObject(status);
    return Finish(status);
}
