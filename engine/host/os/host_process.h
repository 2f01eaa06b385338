// Child programs of the host (the desktop's URL opener, the file chooser):
// started with an argument vector through posix_spawnp, never through a
// shell, so no argument is ever parsed as a command. The program is looked up
// on PATH; the child inherits the environment and the standard streams
// (standard output goes to a pipe when it is captured). Main thread.
#pragma once

#include <string>
#include <vector>

// Runs argv (argv[0] the program) and waits for it to end. Its standard
// output is collected into *output when output is not null (at most
// kHostProcessMaxOutput bytes are kept; the rest is read and dropped so the
// child never blocks on a full pipe). Returns the exit status, or -1 when the
// program could not be started or did not exit normally.
int Host_RunProcess(const std::vector<std::string>& argv, std::string* output);
constexpr size_t kHostProcessMaxOutput = 64 * 1024;

// Starts argv without waiting; a detached thread reaps the child when it
// ends. False when the program could not be started.
bool Host_StartProcess(const std::vector<std::string>& argv);
