// ChildProcess.cpp: running a program as a child process.
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

// Runs a program with its standard streams tied to files in a fresh temporary folder and reports
// how it ended and what it wrote. Because the streams are files and not pipes, the child cannot
// block on a full pipe, so the parent can simply wait, then read both outputs, then delete the
// folder.
std::string ReadAll(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

ToolResult RunProgram(const std::string &program, const ChildRun &run)
{
    namespace fs = std::filesystem;
    char folder[] = "/tmp/mastertest-cli-run-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return {};
    const fs::path base(folder);
    std::ofstream(base / "in", std::ios::binary) << run.input;

    const pid_t child = fork();
    if (child == 0) {
        const int in = open((base / "in").c_str(), O_RDONLY);
        const int out = open((base / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((base / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string &name : run.unset)
            unsetenv(name.c_str());
        for (const std::string &entry : run.env)
            putenv(const_cast<char *>(entry.c_str()));
        if (!run.dir.empty() && chdir(run.dir.c_str()) != 0)
            _exit(125);
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &arg : run.args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (run.interruptAfterMs > 0) {
        usleep(static_cast<useconds_t>(run.interruptAfterMs) * 1000);
        kill(child, run.interruptSignal);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ToolResult result;
    result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadAll(base / "out");
    result.err = ReadAll(base / "err");
    fs::remove_all(base);
    return result;
}

std::vector<std::string> LinesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\n\nb\n" gives "a", "" and "b": a final line end adds no empty line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace testsupport
