/*
 * Wraps one libpq connection and turns what libpq reports into DeliveryFailure values. Connect
 * loads the library, opens the connection and fixes the session's settings; the commands then need
 * that connection and answer "not connected" without it. Results are owned by a smart pointer, so
 * each is cleared on every return path. Commands that fail go through FailureOf, which also looks
 * at the connection's state, so that a lost connection can be told from a refused command.
 */
#include "PgSession.h"

#include "LibPq.h"


#include <charconv>
#include <cmath>
#include <memory>
#include <cstdlib>
#include <string>

namespace zor::delivery {
namespace {

struct ResultDeleter {
    void operator()(PGresult* result) const { Pq().PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

std::string FloatParam(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // The longest such text takes 24 characters, as in -2.2250738585072014e-308. to_chars writes
    // no closing NUL, hence the end pointer below.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value);  // shortest text that reads back the same
    return std::string(text, end.ptr);
}

PgSession::~PgSession() { Close(); }

DeliveryFailure PgSession::Connect(const std::string& conninfo) {
    std::string unloaded;
    // Loaded before anything else, since Pq ends the process when the library is absent.
    if (LoadLibPq(&unloaded) == nullptr) return {FailureKind::NoClientLibrary, unloaded};
    Close();
    // The connection string comes last: what the operator wrote wins over these defaults. The keep-alives
    // notice a server that vanished from the network instead of waiting on it for hours.
    const std::string timeout = std::to_string(kConnectTimeoutSeconds);
    // A keyword given in the arrays beats the environment, so the default timeout is left out when
    // PGCONNECT_TIMEOUT is set.
    const bool timeoutFromEnvironment = std::getenv("PGCONNECT_TIMEOUT") != nullptr;
    std::vector<const char*> keys;
    std::vector<const char*> values;
    if (!timeoutFromEnvironment) {
        keys.push_back("connect_timeout");
        values.push_back(timeout.c_str());
    }
    // An idle connection is probed after 10 s and then every 5 s, and three unanswered probes end
    // it: a vanished server is noticed after about 10 + 3 * 5 = 25 s.
    for (const auto& [key, value] : {std::pair{"fallback_application_name", "zor"}, std::pair{"keepalives_idle", "10"},
                                     std::pair{"keepalives_interval", "5"}, std::pair{"keepalives_count", "3"}}) {
        keys.push_back(key);
        values.push_back(value);
    }
    keys.push_back("dbname");
    values.push_back(conninfo.c_str());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The 1 makes libpq expand dbname as a whole connection string. The arrays only borrow the
    // text of timeout and conninfo, which both outlive the call.
    m_conn = Pq().PQconnectdbParams(keys.data(), values.data(), 1);
    if (m_conn == nullptr) return {FailureKind::Unreachable, "out of memory"};
    // The server's notices would go to standard error, into zor-cli's output and past Zor's window.
    Pq().PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
    if (Pq().PQstatus(m_conn) != CONNECTION_OK) {
        // Built before Close, because PQfinish frees the message.
        const DeliveryFailure failure =
            ConnectionFailure(Text(Pq().PQerrorMessage(m_conn)), Pq().PQconnectionNeedsPassword(m_conn) != 0);
        Close();
        return failure;
    }
    // Values go as text; every float must come back with its own bits, and the times are UTC.
    if (DeliveryFailure failure = Run("SELECT set_config('extra_float_digits', '3', false), "
                                      "set_config('TimeZone', 'UTC', false)")) {
        Close();
        return failure;
    }
    return {};
}

bool PgSession::Connected() const { return m_conn != nullptr && Pq().PQstatus(m_conn) == CONNECTION_OK; }

void PgSession::Close() {
    if (m_conn != nullptr) Pq().PQfinish(m_conn);
    m_conn = nullptr;
}

DeliveryFailure PgSession::FailureOf(const char* what, PGresult* result) const {
    const std::string state = result ? Text(Pq().PQresultErrorField(result, PG_DIAG_SQLSTATE)) : std::string();
    std::string message = result ? Text(Pq().PQresultErrorMessage(result)) : std::string();
    // A failure inside libpq may leave no result and no SQLSTATE; the connection's message then
    // serves, and the SQL itself as a last resort.
    if (message.empty()) message = Text(Pq().PQerrorMessage(m_conn));
    if (message.empty()) message = what;
    return CommandFailure(state, message, m_conn == nullptr || Pq().PQstatus(m_conn) != CONNECTION_OK);
}

namespace {

Result Execute(PGconn* conn, const char* sql, const std::vector<Param>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    // These pointers borrow from params, which outlives the call; a null pointer is how libpq is
    // given NULL.
    for (const Param& param : params) values.push_back(param ? param->c_str() : nullptr);
    return Result(Pq().PQexecParams(conn, sql, static_cast<int>(params.size()), nullptr, values.data(), nullptr, nullptr, 0));
}

}  // namespace

DeliveryFailure PgSession::Run(const char* sql, const std::vector<Param>& params) {
    if (!m_conn) return {FailureKind::ConnectionLost, "not connected"};
    const Result result = Execute(m_conn, sql, params);
    const ExecStatusType status = result ? Pq().PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    // Rows are accepted and dropped, which the SELECT of set_config in Connect relies on.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return {};
    return FailureOf(sql, result.get());
}

DeliveryFailure PgSession::RunScript(const char* sql) {
    if (!m_conn) return {FailureKind::ConnectionLost, "not connected"};
    const Result result(Pq().PQexec(m_conn, sql));
    // PQexec stops at the first command that fails and returns only the last result, so a script
    // must end in a command without rows to count as a success. Without transaction commands of
    // its own, it runs as one transaction.
    if (result && Pq().PQresultStatus(result.get()) == PGRES_COMMAND_OK) return {};
    return FailureOf(sql, result.get());
}

DeliveryFailure PgSession::QueryText(const char* sql, const std::vector<Param>& params, std::optional<std::string>* value) {
    value->reset();
    if (!m_conn) return {FailureKind::ConnectionLost, "not connected"};
    const Result result = Execute(m_conn, sql, params);
    if (!result || Pq().PQresultStatus(result.get()) != PGRES_TUPLES_OK) return FailureOf(sql, result.get());
    if (Pq().PQntuples(result.get()) > 0 && Pq().PQnfields(result.get()) > 0 && !Pq().PQgetisnull(result.get(), 0, 0)) {
        *value = std::string(Pq().PQgetvalue(result.get(), 0, 0),
                             static_cast<std::size_t>(Pq().PQgetlength(result.get(), 0, 0)));
    }
    return {};
}

DeliveryFailure PgSession::Copy(const char* sql, const std::function<DeliveryFailure(const CopySink&)>& produce) {
    if (!m_conn) return {FailureKind::ConnectionLost, "not connected"};
    Result start(Pq().PQexec(m_conn, sql));
    if (!start || Pq().PQresultStatus(start.get()) != PGRES_COPY_IN) return FailureOf(sql, start.get());
    start.reset();
    bool sent = true;
    const CopySink sink = [&](std::string_view bytes) {
        // The outcome is kept outside the sink as well, so the code after produce knows of a
        // failed send even when produce does not report it.
        sent = Pq().PQputCopyData(m_conn, bytes.data(), static_cast<int>(bytes.size())) == 1;
        return sent;
    };
    const DeliveryFailure produced = produce(sink);
    // A failure of our own ends the COPY with an error, so the server keeps none of its rows.
    const int ended = Pq().PQputCopyEnd(m_conn, produced || !sent ? "the delivery stopped" : nullptr);
    DeliveryFailure failure;
    // Every result of the COPY is read, so the connection is ready for the next command.
    for (Result result(Pq().PQgetResult(m_conn)); result; result.reset(Pq().PQgetResult(m_conn))) {
        if (!failure && Pq().PQresultStatus(result.get()) != PGRES_COMMAND_OK) failure = FailureOf(sql, result.get());
    }
    // Our own reason comes first: the server's answer to an aborted COPY would only say that it
    // was stopped.
    if (produced) return produced;
    if (!failure && (ended != 1 || !sent)) failure = FailureOf(sql, nullptr);
    return failure;
}

}  // namespace zor::delivery
