/*
 * Starts a program with fork and execve and keeps the reading ends of its standard output and
 * standard error. Output moves from the descriptor through a buffer of unread text to the caller
 * line by line, while a second copy keeps all of it. Standard error is collected only in Wait, so
 * its text is complete once Wait has returned. The raw wait status stays negative until the child
 * is reaped, which tells the other methods whether its pid may still be waited for.
 */
#include "ZorCliProcess.h"

#include <algorithm>
#include <csignal>
#include <string_view>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zor::test {
namespace {

// A pseudo-terminal whose writers have all closed gives an error (EIO on Linux) instead of 0, so
// every error but EINTR counts as the end.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return text;
        }
    }
}

}  // namespace

ZorCliProcess::ZorCliProcess(std::string program, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, int terminalColumns) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) std::abort();
    if (terminalColumns > 0) {
        winsize size = {};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(terminalColumns);
        if (openpty(&err[0], &err[1], nullptr, nullptr, &size) != 0) std::abort();
        // openpty takes no close-on-exec flag, so both ends get it here; the child keeps only the
        // copies dup2 makes.
        fcntl(err[0], F_SETFD, FD_CLOEXEC);
        fcntl(err[1], F_SETFD, FD_CLOEXEC);
    } else if (pipe2(err, O_CLOEXEC) != 0) {
        std::abort();
    }
    // The given variables replace the test's own of the same name.
    std::vector<std::string> envText;
    for (const std::string& given : environment) {
        if (given.find('=') != std::string::npos) envText.push_back(given);
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const auto named = [&variable](const std::string& given) {
            // Without '=' the whole text is the name, so a bare NAME drops the variable and adds
            // nothing. Given "LANG=C", "LANG=de" is dropped but "LANGUAGE=de" stays, as its
            // character at index 4 is 'U', not '='.
            const std::string_view name = std::string_view(given).substr(0, given.find('='));
            return variable.size() > name.size() && variable[name.size()] == '=' && variable.starts_with(name);
        };
        if (std::none_of(environment.begin(), environment.end(), named)) envText.emplace_back(variable);
    }
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> args = arguments;
    for (std::string& argument : args) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // These pointers reach into envText, as argv's do into program and args, so none of those may
    // change before execve.
    for (std::string& entry : envText) envp.push_back(entry.data());
    envp.push_back(nullptr);

    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve failed; _exit skips the exit handlers and buffered output
        // inherited from the test.
        _exit(127);
    }
    // While the parent held a writing end, its reads would never see the end of the output.
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
}

ZorCliProcess::~ZorCliProcess() {
    if (m_status < 0 && m_pid > 0) {
        kill(m_pid, SIGKILL);
        Wait();
    }
    if (m_out >= 0) close(m_out);
    if (m_err >= 0) close(m_err);
}

// Buffered text is served first, so lines that Wait collected can still be read afterwards. A last
// piece without '\n' is not handed out.
bool ZorCliProcess::ReadLine(std::string* line) {
    for (;;) {
        const auto end = m_pending.find('\n');
        if (end != std::string::npos) {
            *line = m_pending.substr(0, end);
            if (!line->empty() && line->back() == '\r') line->pop_back();
            m_pending.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        if (m_out < 0) return false;
        const ssize_t n = read(m_out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        m_pending.append(buffer, static_cast<std::size_t>(n));
        m_stdout.append(buffer, static_cast<std::size_t>(n));
    }
}

void ZorCliProcess::CloseStdout() {
    if (m_out >= 0) close(m_out);
    m_out = -1;
}

bool ZorCliProcess::Running() {
    if (m_status >= 0) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
    // This waitpid reaped the child, so the status is kept for Wait, which could not obtain it
    // again.
    m_status = status;
    return false;
}

void ZorCliProcess::Signal(int signal) { kill(m_pid, signal); }

// Standard output is read to its end before waitpid, since a child blocked on a full pipe would
// never exit. A repeated call returns the same code.
int ZorCliProcess::Wait() {
    const std::string rest = m_out >= 0 ? ReadAll(m_out) : std::string();
    m_pending += rest;
    m_stdout += rest;
    DrainStderr();
    if (m_status < 0) {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_status = status;
    }
    // SIGKILL is 9, so a killed child gives 137.
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
}

void ZorCliProcess::DrainStderr() { m_stderr += ReadAll(m_err); }

#ifdef ZOR_CLI_PATH
int RunZorCli(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
              std::string* out, std::string* err) {
    ZorCliProcess process(arguments, environment);
    const int code = process.Wait();
    if (out != nullptr) *out = process.Stdout();
    if (err != nullptr) *err = process.Stderr();
    return code;
}
#endif

// argv must not be empty. Standard error is read but not passed on.
int RunCommand(const std::vector<std::string>& argv, std::string* out) {
    ZorCliProcess process(argv.front(), {argv.begin() + 1, argv.end()}, {});
    const int code = process.Wait();
    if (out != nullptr) *out = process.Stdout();
    return code;
}

}  // namespace zor::test
