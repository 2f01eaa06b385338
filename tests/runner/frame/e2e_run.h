// Running the program on a game from a test: the whole output, the "E2E "
// lines the test game module logs, and the exit status.
#pragma once

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
    int status = -1;
    std::vector<std::string> log; // the "E2E " lines without the prefix
    std::string all;
};

// Runs argv (argv[0] is the program's path, or a name looked up in PATH) in
// folder without a shell, so every byte of an argument arrives as it is. When
// stopAfter is given, sends SIGTERM once a line holding it has been read.
inline RunResult RunIn(const std::filesystem::path& folder, const std::vector<std::string>& args,
                       const char* stopAfter = nullptr) {
    RunResult r;
    int out[2];
    if (pipe(out) != 0) return r;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        if (chdir(folder.c_str()) == 0) execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* p = fdopen(out[0], "r");
    char line[4096];
    bool stopped = false;
    while (p != nullptr && fgets(line, sizeof line, p) != nullptr) {
        std::string s(line);
        r.all += s;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        if (s.rfind("E2E ", 0) == 0) r.log.push_back(s.substr(4));
        if (stopAfter != nullptr && !stopped && s.find(stopAfter) != std::string::npos) {
            kill(pid, SIGTERM);
            stopped = true;
        }
    }
    if (p != nullptr) fclose(p);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// RunIn under `timeout`: a run that hangs is ended after that many seconds
// (status 124), so that the test fails instead of waiting.
inline RunResult RunInWithin(const std::filesystem::path& folder, int seconds,
                             std::vector<std::string> args) {
    args.insert(args.begin(), {"timeout", std::to_string(seconds)});
    return RunIn(folder, args);
}

// RunIn with XDG_DATA_HOME pointing at dataHome for the run (the save area
// goes below it), put back afterwards.
inline RunResult RunWithDataHome(const std::filesystem::path& folder, const std::filesystem::path& dataHome,
                                 const std::vector<std::string>& args) {
    const char* before = getenv("XDG_DATA_HOME");
    const std::string saved = before != nullptr ? before : "";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    RunResult r = RunIn(folder, args);
    if (before != nullptr)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    return r;
}

} // namespace e2e
