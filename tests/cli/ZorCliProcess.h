// zor-cli (or another of the programs) run as its own process: arguments as bytes, extra environment, its
// standard output read line by line while it runs, its standard error and exit status at the end.
#ifndef ZOR_TESTS_CLI_ZORCLIPROCESS_H
#define ZOR_TESTS_CLI_ZORCLIPROCESS_H

#include <string>
#include <vector>

#include <sys/types.h>

namespace zor::test {

class ZorCliProcess {
public:
    // environment: "NAME=value" replaces the test's own NAME; a bare "NAME" removes it. With
    // terminalColumns > 0 standard error is a terminal of that width (a pseudo-terminal, whose line
    // discipline turns each "\n" into "\r\n"), as when an operator runs the program.
    ZorCliProcess(std::string program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, int terminalColumns = 0);
#ifdef ZOR_CLI_PATH
    ZorCliProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                  int terminalColumns = 0)
        : ZorCliProcess(ZOR_CLI_PATH, arguments, environment, terminalColumns) {}
#endif
    ~ZorCliProcess();
    ZorCliProcess(const ZorCliProcess&) = delete;
    ZorCliProcess& operator=(const ZorCliProcess&) = delete;

    // The next line of standard output without its line end; false at the end of the output.
    bool ReadLine(std::string* line);
    // Closes the reading end of standard output, as `| head -2` does once it has its lines.
    void CloseStdout();
    bool Running();
    void Signal(int signal);
    pid_t Pid() const { return m_pid; }
    // Waits for the end; the exit code, or 128 + signal when a signal ended it.
    int Wait();
    const std::string& Stdout() const { return m_stdout; }
    const std::string& Stderr() const { return m_stderr; }

private:
    void DrainStderr();

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_pending;  // read from standard output, not yet handed out as a line
    std::string m_stdout;   // everything read from standard output
    std::string m_stderr;
    int m_status = -1;
};

#ifdef ZOR_CLI_PATH
// Runs to the end; the exit code.
int RunZorCli(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
              std::string* out, std::string* err);
#endif
// Another program (argv[0] its path) run to the end, for what surrounds zor-cli (a shell); the exit code.
int RunCommand(const std::vector<std::string>& argv, std::string* out);

}  // namespace zor::test

#endif  // ZOR_TESTS_CLI_ZORCLIPROCESS_H
