// Checklist.h: the bring-up checks of one card as steps with a verdict
// (pass, warn, fail), what was found and what to do: what the probe of its
// bring-up (Probe.h) and the self-test of its masters (Selftest.h) give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


namespace ops {

enum class Verdict { Pass, Warn, Fail };

struct CheckStep {
    std::string name; // "driver", "m2 loopback"
    Verdict verdict = Verdict::Pass;
    std::string found;
    std::string fix; // "" on a pass
};

struct Checklist {
    std::vector<CheckStep> steps;
    bool Failed() const;
};

// "pass", "warn", "fail"
const char *VerdictName(Verdict verdict);

} // namespace ops
