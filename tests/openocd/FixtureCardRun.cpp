// FixtureCardRun.cpp: a command run against a fixture card. It builds a
// sysfs-like tree from the fixture's lines (SysfsTree), runs the command
// with MASTERTEST_BENCH=sysfs:ROOT, removes the tree and ends with the
// command's exit status:
//
//   fixture-card-run LINES COMMAND [ARG...]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/platform/plxapi/SysfsTree.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fixture-card-run LINES COMMAND [ARG...]\n");
        return 2;
    }
    try {
        const testsupport::SysfsTree tree(argv[1]);
        ::setenv("MASTERTEST_BENCH", ("sysfs:" + tree.Root()).c_str(), 1);
        const pid_t child = ::fork();
        if (child < 0) {
            std::perror("fixture-card-run: fork");
            return 2;
        }
        if (child == 0) {
            ::execvp(argv[2], argv + 2);
            std::perror("fixture-card-run: exec");
            ::_exit(127);
        }
        int status = 0;
        pid_t waited = 0;
        do
            waited = ::waitpid(child, &status, 0);
        while (waited < 0 && errno == EINTR);
        if (waited < 0) {
            std::perror("fixture-card-run: waitpid");
            return 2;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "fixture-card-run: %s\n", error.what());
        return 2;
    }
}
