// SpawnTool.h: mastertest-cli run by a benchmark as a user runs it: a child
// process with the benchmark's environment but its own MASTERTEST_ settings.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char **environ;

// Runs `args` (the program first) with MASTERTEST_TRACE=trace when `trace`
// is given, every other MASTERTEST_ variable left out, and its standard
// output into the file `out`; returns its exit status, -1 when it did not
// exit.
inline int SpawnTool(const std::vector<std::string> &args, const std::string &trace, const std::string &out)
{
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    if (!trace.empty())
        env.push_back("MASTERTEST_TRACE=" + trace);
    for (char **entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("MASTERTEST_", 0) != 0)
            env.emplace_back(*entry);
    std::vector<char *> envp;
    for (std::string &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
