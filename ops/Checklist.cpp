// Checklist.cpp: a checklist's verdict and the names of the verdicts.
#include "ops/Checklist.h"

namespace ops {

bool Checklist::Failed() const
{
    for (const CheckStep &step : steps)
        if (step.verdict == Verdict::Fail)
            return true;
    return false;
}

const char *VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass: return "pass";
    case Verdict::Warn: return "warn";
    case Verdict::Fail: return "fail";
    }
    return "fail";
}

} // namespace ops
