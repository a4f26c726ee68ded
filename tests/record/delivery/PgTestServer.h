// A PostgreSQL 15 server of a test's own: a new cluster in a temporary folder, listening only on a Unix
// socket in that folder (never on the network), stopped and removed at the end. As root it runs as the
// unprivileged user nobody, since the server refuses to run as root. Logins need a password (SCRAM):
// the administrator's, and two roles' that a pgpass file (Passfile(), mode 0600) holds: bench, which owns
// the test databases, and outsider, which may log in and nothing else.
#ifndef ZOR_TESTS_RECORD_DELIVERY_PGTESTSERVER_H
#define ZOR_TESTS_RECORD_DELIVERY_PGTESTSERVER_H

#include <libpq-fe.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zor::test {

class PgTestServer {
public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";
    static constexpr const char* kAdminPassword = "admin-secret";

    PgTestServer() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zor-pg-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_dir = pattern;
        WriteFile(m_dir / "admin-password", std::string(kAdminPassword) + "\n");
        WriteFile(m_dir / "pgpass", "*:*:*:bench:bench-secret\n*:*:*:outsider:outsider-secret\n");
        ::chmod((m_dir / "pgpass").c_str(), 0600);
        if (::geteuid() == 0) {
            // The server's user must reach its folder; the clients are root and reach it anyway.
            for (const char* name : {"", "admin-password"}) {
                if (::chown((m_dir / name).c_str(), kNobody, kNobody) != 0) m_problem = "chown failed";
            }
        }
        if (m_problem.empty() && Command({std::string(kBin) + "/initdb", "-D", Data(), "-U", "zor_admin", "-A",
                                          "scram-sha-256", "--pwfile=" + (m_dir / "admin-password").string(), "-E",
                                          "UTF8", "--locale=C.UTF-8", "-N"}) != 0) {
            m_problem = "initdb failed";
        }
        if (m_problem.empty() && !Start()) m_problem = "the server did not start: " + Log();
        for (const char* sql : {"CREATE ROLE bench LOGIN PASSWORD 'bench-secret'",
                                "CREATE ROLE outsider LOGIN PASSWORD 'outsider-secret'"}) {
            if (m_problem.empty() && !Admin(sql, "postgres")) m_problem = std::string("failed: ") + sql;
        }
    }

    ~PgTestServer() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    // Empty when the server runs; else what went wrong.
    const std::string& Problem() const { return m_problem; }
    const std::filesystem::path& Folder() const { return m_dir; }
    std::string Passfile() const { return (m_dir / "pgpass").string(); }

    // A new database owned by bench.
    bool CreateDatabase(const std::string& name) { return Admin("CREATE DATABASE " + name + " OWNER bench", "postgres"); }

    std::string Conninfo(const std::string& database, const std::string& user = "bench") const {
        return "host=" + m_dir.string() + " dbname=" + database + " user=" + user;
    }

    bool Start() {
        return Command({std::string(kBin) + "/pg_ctl", "-D", Data(), "-l", (m_dir / "log").string(), "-w", "-t", "60",
                        "-o", "-c listen_addresses='' -c unix_socket_directories='" + m_dir.string() + "' -c fsync=off",
                        "start"}) == 0;
    }

    bool Stop() { return Command({std::string(kBin) + "/pg_ctl", "-D", Data(), "-m", "immediate", "-w", "stop"}) == 0; }

    // SIGKILL to the server and each of its processes, as a crash of the machine's server would leave it.
    void Kill() {
        std::ifstream pidFile(std::filesystem::path(Data()) / "postmaster.pid");
        pid_t postmaster = 0;
        if (!(pidFile >> postmaster) || postmaster <= 0) return;
        const std::vector<pid_t> children = ChildrenOf(postmaster);
        ::kill(postmaster, SIGKILL);
        for (const pid_t child : children) ::kill(child, SIGKILL);
        for (int i = 0; i < 500 && (Alive(postmaster) || AnyAlive(children)); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The server takes a dead postmaster's zombie for a live one and refuses to start; where nothing reaps
        // it soon, its lock file goes, as an administrator would remove it after a crash.
        for (int i = 0; i < 200 && std::filesystem::exists("/proc/" + std::to_string(postmaster)); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (std::filesystem::exists("/proc/" + std::to_string(postmaster))) {
            std::filesystem::remove(std::filesystem::path(Data()) / "postmaster.pid");
        }
    }

    // Runs sql as the administrator in database; with value, the first column of the first row.
    bool Admin(const std::string& sql, const std::string& database, std::optional<std::string>* value = nullptr) const {
        const std::string conninfo =
            "host=" + m_dir.string() + " dbname=" + database + " user=zor_admin password=" + kAdminPassword;
        PGconn* conn = PQconnectdb(conninfo.c_str());
        bool ok = PQstatus(conn) == CONNECTION_OK;
        if (ok) {
            PGresult* result = PQexec(conn, sql.c_str());
            const ExecStatusType status = PQresultStatus(result);
            ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
            if (ok && value) {
                value->reset();
                if (PQntuples(result) > 0 && !PQgetisnull(result, 0, 0)) *value = PQgetvalue(result, 0, 0);
            }
            PQclear(result);
        }
        PQfinish(conn);
        return ok;
    }

    // Every row of a query as the administrator (values bound, floats with every digit); NULL reads "<null>".
    std::vector<std::vector<std::string>> Rows(const std::string& sql, const std::string& database,
                                               const std::vector<std::string>& params = {}) const {
        const std::string conninfo = "host=" + m_dir.string() + " dbname=" + database +
                                     " user=zor_admin options=-cextra_float_digits=3 password=" + kAdminPassword;
        std::vector<std::vector<std::string>> rows;
        PGconn* conn = PQconnectdb(conninfo.c_str());
        if (PQstatus(conn) == CONNECTION_OK) {
            std::vector<const char*> values;
            for (const std::string& param : params) values.push_back(param.c_str());
            PGresult* result = PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                            nullptr, nullptr, 0);
            for (int row = 0; PQresultStatus(result) == PGRES_TUPLES_OK && row < PQntuples(result); ++row) {
                std::vector<std::string>& out = rows.emplace_back();
                for (int column = 0; column < PQnfields(result); ++column) {
                    out.push_back(PQgetisnull(result, row, column) ? "<null>" : PQgetvalue(result, row, column));
                }
            }
            PQclear(result);
        }
        PQfinish(conn);
        return rows;
    }

    // A count (or any whole number) from the administrator's query; -1 when it failed.
    std::int64_t Number(const std::string& sql, const std::string& database) const {
        std::optional<std::string> value;
        if (!Admin(sql, database, &value) || !value) return -1;
        return std::stoll(*value);
    }

    std::string Log() const {
        std::ifstream in(m_dir / "log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The server's processes' CPU time so far (user and system, the children that ended included), seconds.
    double CpuSeconds() const {
        std::ifstream pidFile(std::filesystem::path(Data()) / "postmaster.pid");
        pid_t postmaster = 0;
        if (!(pidFile >> postmaster)) return 0.0;
        double ticks = StatTicks(postmaster, true);
        for (const pid_t child : ChildrenOf(postmaster)) ticks += StatTicks(child, false);
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

private:
    static constexpr uid_t kNobody = 65534;

    std::string Data() const { return (m_dir / "data").string(); }

    static void WriteFile(const std::filesystem::path& path, const std::string& text) {
        std::ofstream out(path);
        out << text;
    }

    // Runs a server program, as nobody when this is root; its exit code.
    static int Command(std::vector<std::string> argv) {
        if (::geteuid() == 0) argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "nobody", "--"});
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<char*> args;
            for (std::string& arg : argv) args.push_back(arg.data());
            args.push_back(nullptr);
            // The server's own output goes to its log; initdb's and pg_ctl's chatter is not wanted.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // A process's /proc/PID/stat, or nothing once it is gone. Read with read(): a process that ends between
    // the open and the read makes the read fail (ESRCH), and std::ifstream throws on that.
    static std::string StatOf(pid_t pid) {
        const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {};
        std::string text;
        char buffer[512];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fd);
        return text;
    }

    static std::vector<pid_t> ChildrenOf(pid_t parent) {
        std::vector<pid_t> children;
        DIR* proc = ::opendir("/proc");
        while (proc != nullptr) {
            const dirent* entry = ::readdir(proc);
            if (entry == nullptr) break;
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0) continue;
            const std::string text = StatOf(pid);
            const auto close = text.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            int ppid = 0;
            if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) children.push_back(pid);
        }
        if (proc != nullptr) ::closedir(proc);
        return children;
    }

    // utime + stime, and with ended the children's that were waited for (cutime + cstime).
    static double StatTicks(pid_t pid, bool ended) {
        const std::string text = StatOf(pid);
        const auto close = text.rfind(')');
        if (close == std::string::npos) return 0.0;
        std::vector<std::string> fields;
        std::string field;
        for (std::size_t i = close + 2; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == ' ') {
                fields.push_back(field);
                field.clear();
            } else {
                field += text[i];
            }
        }
        // Fields after the name, from 0: state is 0, utime 11, stime 12, cutime 13, cstime 14.
        if (fields.size() < 15) return 0.0;
        double ticks = std::stod(fields[11]) + std::stod(fields[12]);
        if (ended) ticks += std::stod(fields[13]) + std::stod(fields[14]);
        return ticks;
    }

    // A zombie counts as gone: where nothing reaps the orphans, it stays in /proc.
    static bool Alive(pid_t pid) {
        const std::string text = StatOf(pid);
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
    }
    static bool AnyAlive(const std::vector<pid_t>& pids) {
        for (const pid_t pid : pids) {
            if (Alive(pid)) return true;
        }
        return false;
    }

    std::filesystem::path m_dir;
    std::string m_problem;
};

}  // namespace zor::test

#endif  // ZOR_TESTS_RECORD_DELIVERY_PGTESTSERVER_H
