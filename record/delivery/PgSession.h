// One libpq connection to the central database: commands whose values are always bound parameters (text
// form), never written into the SQL, and COPY of rows the caller produces. Failures come back as
// DeliveryFailure, never as exceptions.
#ifndef ZOR_RECORD_DELIVERY_PGSESSION_H
#define ZOR_RECORD_DELIVERY_PGSESSION_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DeliveryFailure.h"

struct pg_conn;
struct pg_result;

namespace zor::delivery {

// A bound value in PostgreSQL's text form; nullopt is NULL.
using Param = std::optional<std::string>;
// Exact text of a double ("0.1", "NaN", "-Infinity"): the server reads back the same bits.
std::string FloatParam(double value);

class PgSession {
public:
    // Seconds a connection attempt may take, unless the connection string or PGCONNECT_TIMEOUT says.
    static constexpr int kConnectTimeoutSeconds = 10;

    PgSession() = default;
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // Connects with the conninfo (key=value pairs or a URI); the password comes from libpq's own places.
    DeliveryFailure Connect(const std::string& conninfo);
    bool Connected() const;
    void Close();

    // A command without rows.
    DeliveryFailure Run(const char* sql, const std::vector<Param>& params = {});
    // Several commands that take no values (the tables' definitions).
    DeliveryFailure RunScript(const char* sql);
    // A query's first column of its first row as text (nullopt for NULL or no row).
    DeliveryFailure QueryText(const char* sql, const std::vector<Param>& params, std::optional<std::string>* value);

    // Gives COPY ... FROM STDIN the bytes produce hands to its sink, in pieces; produce returns an empty
    // failure when it has given everything, or its own failure, which aborts the COPY. stop (may be null)
    // aborts it too, between pieces.
    using CopySink = std::function<bool(std::string_view bytes)>;
    DeliveryFailure Copy(const char* sql, const std::function<DeliveryFailure(const CopySink&)>& produce);

private:
    DeliveryFailure FailureOf(const char* what, pg_result* result) const;

    pg_conn* m_conn = nullptr;
};

}  // namespace zor::delivery

#endif  // ZOR_RECORD_DELIVERY_PGSESSION_H
