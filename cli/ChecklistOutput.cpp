// ChecklistOutput.cpp: the checklist of probe and selftest, as text or JSON
// Lines.
#include "cli/ChecklistOutput.h"

#include <cstdio>

#include "cli/Output.h"

namespace cli {

int PrintChecklist(const Command &command, const std::string &position, const ops::Checklist &list)
{
    int counts[3] = {};
    for (const ops::CheckStep &step : list.steps) {
        ++counts[int(step.verdict)];
        if (command.json) {
            JsonObject object = CommandObject(command);
            object.Text("card", position)
                .Text("step", step.name)
                .Text("verdict", ops::VerdictName(step.verdict))
                .Text("found", step.found);
            if (!step.fix.empty())
                object.Text("fix", step.fix);
            if (step.failure.Refused())
                object.Text("call", step.failure.call)
                    .Text("status", ops::StatusCodeText(step.failure.status))
                    .Number("statusValue", step.failure.status);
            PrintJson(object);
            continue;
        }
        std::printf("%s  %-11s %s\n", ops::VerdictName(step.verdict), step.name.c_str(), step.found.c_str());
        if (step.verdict != ops::Verdict::Pass && !step.fix.empty())
            std::printf("      %-11s fix: %s\n", "", step.fix.c_str());
    }
    const int passed = counts[int(ops::Verdict::Pass)];
    const int warned = counts[int(ops::Verdict::Warn)];
    const int failed = counts[int(ops::Verdict::Fail)];
    if (command.json)
        PrintJson(CommandObject(command)
                      .Text("card", position)
                      .Number("passed", passed)
                      .Number("warned", warned)
                      .Number("failed", failed));
    else
        std::printf("%s %s: %d passed, %d warned, %d failed\n", command.row->name, position.c_str(),
                    passed, warned, failed);
    return failed != 0 ? kExitMismatch : kExitDone;
}

} // namespace cli
