/*
 * Forks a child whose standard output and error go into pipes, reads both until they close, and
 * only then collects the exit status. That order matters: a child blocked on a full pipe could
 * never exit, so waiting for it first would hang. RunInChild calls a function in the copied
 * process and carries its full status over a third pipe, while RunProgram replaces the child with
 * another executable.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/runtime_exit.h"
#include "support/test_environment.h"

namespace {

// Reads both pipes to their ends without letting either fill up.
void Drain(int outFd, int errFd, std::string* out, std::string* err) {
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? out : err)->append(buffer, static_cast<size_t>(n));
            }
        }
    }
}

void Finish(pid_t pid, ChildResult* result) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        result->shellStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result->signal = WTERMSIG(status);
    }
}

}  // namespace

ChildResult RunInChild(const std::function<int()>& body) {
    int out[2], err[2], whole[2];
    if (pipe(out) || pipe(err) || pipe(whole)) abort();
    // Text still buffered here would be copied by fork and could be written twice, once into the
    // captured output.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        close(whole[0]);
        int statusFd = whole[1];
        // waitpid keeps only the low 8 bits: a status of 259 gives shellStatus 3, while this pipe
        // carries all of it.
        TestEnvironment().SetExitObserver([statusFd](int status) {
            ssize_t ignored = write(statusFd, &status, sizeof status);
            (void)ignored;
        });
        RuntimeExit(body());
    }
    // read reports the end only when no write end is open, so the parent must drop its own copies.
    close(out[1]);
    close(err[1]);
    close(whole[1]);
    ChildResult result;
    Drain(out[0], err[0], &result.output, &result.errors);
    int status = 0;
    if (read(whole[0], &status, sizeof status) == sizeof status) result.wholeStatus = status;
    close(whole[0]);
    Finish(pid, &result);
    return result;
}

ChildResult RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, const std::string& directory) {
    int out[2], err[2];
    if (pipe(out) || pipe(err)) abort();
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
        // putenv keeps the pointer it gets, hence the copy; the parent's environment stays as it
        // was.
        for (const std::string& entry : environment) putenv(strdup(entry.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    ChildResult result;
    Drain(out[0], err[0], &result.output, &result.errors);
    Finish(pid, &result);
    // No observer is installed for a separate executable, so this is the 8-bit status, or -1 after
    // a signal.
    result.wholeStatus = result.shellStatus;
    return result;
}
