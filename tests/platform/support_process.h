#pragma once
// Another workstation for the table tests: a forked process working on the same files.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Runs work in a forked process and returns the code it ends with: work's answer, 102 when
// it threw, -1 when the process did not end normally.
inline int inAnotherProcess(const std::function<int()> &work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 102;
        try {
            code = work();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
