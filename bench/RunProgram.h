// Runs another program of the build to its end, as the benchmarks of whole commands measure them.
#ifndef ZOR_BENCH_RUNPROGRAM_H
#define ZOR_BENCH_RUNPROGRAM_H

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace zor::bench {

// The program's exit status, or -1 when it could not be started or did not end by itself.
inline int RunProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace zor::bench

#endif  // ZOR_BENCH_RUNPROGRAM_H
