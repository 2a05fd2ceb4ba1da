// JunitReport.h: a script run as a JUnit XML report, the file test
// servers (Jenkins, GitLab) read: one test case per expectation, named by
// its line and text; a missed one carries what was expected and what was
// read, a line that failed otherwise an error, the lines after a stop are
// skipped.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct JunitCase {
    enum class Outcome { Held, Missed, Failed, Skipped };
    std::string name;    // "line 4: expect status 401"
    Outcome outcome = Outcome::Held;
    std::string message; // why it missed, failed or was skipped
    std::string expected;
    std::string actual;
    double seconds = 0;
};

// The whole report: one <testsuite> named `suite` in <testsuites>. Every
// text is escaped for XML, and characters XML cannot hold (control
// characters, bytes that are no UTF-8) are written as U+FFFD.
std::string JunitXml(const std::string &suite, const std::vector<JunitCase> &cases);

// Escapes `text` for an XML attribute or element.
std::string XmlEscaped(const std::string &text);

} // namespace cli
