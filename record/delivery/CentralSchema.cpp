#include "CentralSchema.h"

#include <optional>
#include <string>

#include "PgSession.h"

namespace zor::delivery {
namespace {

// Any number of the program's own: it names the lock that benches setting up the tables take in turn.
constexpr char kSchemaLock[] = "SELECT pg_advisory_xact_lock(7301500001)";

// The points' key is the run and its index, so a point delivered twice is stored once; runs are named by
// the UUID their journal gave them, unique across benches. Times are UTC; currents µA, times in seconds.
constexpr char kVersion1[] = R"sql(
SET LOCAL client_min_messages = warning;
CREATE TABLE IF NOT EXISTS zor_schema(version integer NOT NULL);
CREATE TABLE IF NOT EXISTS benches(
  id uuid PRIMARY KEY,
  host text NOT NULL,
  label text NOT NULL DEFAULT '',
  first_seen timestamptz NOT NULL DEFAULT now(),
  last_seen timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS runs(
  id uuid PRIMARY KEY,
  bench uuid NOT NULL REFERENCES benches(id),
  journal_run bigint NOT NULL,
  started timestamptz NOT NULL,
  ended timestamptz,
  ending text NOT NULL,
  interval_s double precision NOT NULL,
  graph_upper double precision NOT NULL,
  graph_lower double precision NOT NULL,
  first_index integer NOT NULL,
  start_elapsed_s double precision NOT NULL,
  continues uuid,
  simulated boolean NOT NULL,
  points_measured bigint,
  delivered timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS runs_by_bench ON runs(bench, started);
CREATE TABLE IF NOT EXISTS run_outputs(
  run uuid NOT NULL REFERENCES runs(id) ON DELETE CASCADE,
  output smallint NOT NULL CHECK (output BETWEEN 1 AND 8),
  present boolean NOT NULL,
  serial text NOT NULL,
  control_volt double precision NOT NULL,
  record_volt double precision NOT NULL,
  PRIMARY KEY(run, output)
);
CREATE TABLE IF NOT EXISTS points(
  run uuid NOT NULL REFERENCES runs(id) ON DELETE CASCADE,
  idx integer NOT NULL,
  time_s double precision NOT NULL,
  current_1 double precision, current_2 double precision, current_3 double precision, current_4 double precision,
  current_5 double precision, current_6 double precision, current_7 double precision, current_8 double precision,
  PRIMARY KEY(run, idx)
);
INSERT INTO zor_schema(version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM zor_schema);
)sql";

// The tables' version: 0 before they exist. (A query naming a missing table fails as it is parsed.)
DeliveryFailure ReadVersion(PgSession& session, int* version) {
    std::optional<std::string> value;
    *version = 0;
    DeliveryFailure failure = session.QueryText("SELECT to_regclass('zor_schema') IS NOT NULL", {}, &value);
    if (failure || value != "t") return failure;
    failure = session.QueryText("SELECT max(version) FROM zor_schema", {}, &value);
    if (!failure && value) *version = std::stoi(*value);
    return failure;
}

}  // namespace

DeliveryFailure PrepareCentralSchema(PgSession& session) {
    int found = 0;
    // Most connections find the tables as they are: no lock.
    if (DeliveryFailure failure = ReadVersion(session, &found)) return failure;
    if (found == kCentralSchemaVersion) return {};
    if (found > kCentralSchemaVersion) return {FailureKind::NewerSchema, "schema " + std::to_string(found)};
    DeliveryFailure failure = session.Run("BEGIN");
    if (!failure) failure = session.Run(kSchemaLock);
    // Read again under the lock: another bench may have set the tables up meanwhile. (The session may still
    // hold its earlier look-up of the missing table, which an advisory lock does not refresh: the script is
    // written to find its tables there already.)
    if (!failure) failure = ReadVersion(session, &found);
    if (!failure && found == 0) failure = session.RunScript(kVersion1);
    if (!failure) failure = session.Run("COMMIT");
    if (failure) session.Run("ROLLBACK");
    return failure;
}

}  // namespace zor::delivery
