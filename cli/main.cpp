// main.cpp: entry point of mastertest-cli.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CardWait.h"
#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "cli/Script.h"
#include "cli/Session.h"

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const cli::CommandLine parsed = cli::ParseCommandLine(args);
    switch (parsed.action) {
    case cli::CommandLine::Action::Help: std::fputs(cli::HelpText(parsed.helpVerb).c_str(), stdout); return 0;
    case cli::CommandLine::Action::Version: std::fputs(cli::VersionText().c_str(), stdout); return 0;
    case cli::CommandLine::Action::Error: cli::PrintError("", parsed.error); return cli::kExitUsage;
    case cli::CommandLine::Action::Execute: break;
    }
    if (parsed.command.waitSeconds > 0)
        cli::WaitForHeldCards(parsed.command.waitSeconds);
    cli::Session session;
    session.Start();
    const int status = parsed.command.verb == cli::Verb::Run
                           ? cli::RunScript(parsed.command.path, parsed.command, session)
                           : session.Execute(parsed.command);
    if (std::fflush(stdout) != 0 && status == cli::kExitDone) {
        cli::PrintError("", "standard output could not be written");
        return cli::kExitDevice;
    }
    return status;
}
