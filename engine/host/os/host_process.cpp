// Child programs started with an argument vector (posix_spawnp), waited for or reaped.
#include "engine/host/os/host_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace {

// Starts argv; with outFd the child's standard output is the write end of a
// new pipe whose read end is stored there. The pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, int* outFd) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd != nullptr) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        // dup2 clears close-on-exec on the child's copy only.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (outFd != nullptr) {
        close(pipeFds[1]);
        if (rc != 0) {
            close(pipeFds[0]);
        } else {
            *outFd = pipeFds[0];
        }
    }
    return rc == 0 ? pid : -1;
}

int WaitExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int Host_RunProcess(const std::vector<std::string>& argv, std::string* output) {
    int fd = -1;
    pid_t pid = Spawn(argv, output != nullptr ? &fd : nullptr);
    if (pid < 0) return -1;
    if (output != nullptr) {
        output->clear();
        char chunk[4096];
        for (;;) {
            ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            size_t room = kHostProcessMaxOutput - output->size();
            output->append(chunk, (size_t)n < room ? (size_t)n : room);
        }
        close(fd);
    }
    return WaitExit(pid);
}

bool Host_StartProcess(const std::vector<std::string>& argv) {
    pid_t pid = Spawn(argv, nullptr);
    if (pid < 0) return false;
    std::thread([pid] { WaitExit(pid); }).detach();
    return true;
}
