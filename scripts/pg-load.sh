#!/usr/bin/env bash
# Load test of delivery to a central database: N simulated benches (zor-cli measure processes, each with its
# own state folder, journal, bench id and profile) measure at 0.1 s for S seconds and deliver in the
# background into one PostgreSQL 15 server of this script's own (a temporary cluster on a Unix socket in a
# temporary folder; as root it runs as nobody). Prints the largest lag of the database behind a bench, the
# server's and the benches' CPU time, and checks that every point the journals hold is in the database once.
#   scripts/pg-load.sh [benches] [seconds]      (default 20 and 60; build-test/cli/zor-cli, or $ZOR_CLI)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
benches=${1:-20}
seconds=${2:-60}
zorcli=${ZOR_CLI:-$top/build-test/cli/zor-cli}
bin=/usr/lib/postgresql/15/bin
[ -x "$zorcli" ] || { echo "pg-load: build zor-cli first ($zorcli)" >&2; exit 2; }
[ -x "$bin/initdb" ] || { echo "pg-load: PostgreSQL 15 is missing (scripts/setup.sh installs it)" >&2; exit 2; }

work=$(mktemp -d /tmp/zor-load-XXXXXX)
server=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$work"
  server=(runuser -u nobody --)
fi
stop_server() {
  "${server[@]}" "$bin/pg_ctl" -D "$work/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop_server EXIT

# Only the owner of the folder (and root) can reach the socket, so the server trusts whoever connects.
"${server[@]}" "$bin/initdb" -D "$work/data" -U zor_admin -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
"${server[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
  -o "-c listen_addresses='' -c unix_socket_directories='$work'" start >/dev/null
sql() { psql -X -q -At -h "$work" -U zor_admin -d "${2:-zor}" -c "$1"; }
sql "CREATE ROLE bench LOGIN" postgres
sql "CREATE DATABASE zor OWNER bench" postgres
conninfo="host=$work dbname=zor user=bench"

# The server's CPU time so far: the postmaster, the processes it waited for, and those still running.
server_cpu() {
  local pm ticks=0 fields
  pm=$(head -1 "$work/data/postmaster.pid")
  read -r -a fields < <(sed 's/^.*) //' "/proc/$pm/stat")
  ticks=$((fields[11] + fields[12] + fields[13] + fields[14]))
  for child in $(pgrep -P "$pm"); do
    read -r -a fields < <(sed 's/^.*) //' "/proc/$child/stat" 2>/dev/null) || continue
    ticks=$((ticks + fields[11] + fields[12]))
  done
  echo "scale=2; $ticks / $(getconf CLK_TCK)" | bc
}

for i in $(seq 1 "$benches"); do
  mkdir -p "$work/bench$i/state" "$work/bench$i/config/Zor Module Test Program"
  printf '[Delivery]\nDatabase="%s"\nLabel=load bench %d\n' "$conninfo" "$i" \
    > "$work/bench$i/config/Zor Module Test Program/ZORT.conf"
done

echo "$benches benches, ${seconds} s at 0.1 s, into one server ($("$bin/postgres" --version))"
cpu_before=$(server_cpu)
# The benches run in a subshell of their own, whose children's CPU time `times` then gives.
(
  for i in $(seq 1 "$benches"); do
    XDG_STATE_HOME="$work/bench$i/state" XDG_CONFIG_HOME="$work/bench$i/config" \
      "$zorcli" measure --simulate --interval 0.1 --duration "${seconds}s" -o "$work/bench$i/run.csv" \
      2>"$work/bench$i/stderr" &
  done
  wait
  times > "$work/bench-times"  # not in a pipeline: a pipeline's subshell has no children of its own
) &
benches_pid=$!

# The database's lag behind the benches: how long ago the newest point it holds of each open run ended,
# sampled every half second; the largest over the runs and the samples.
lag_sql="SELECT coalesce(max(extract(epoch FROM clock_timestamp() - r.started) - r.start_elapsed_s
           - coalesce((SELECT max(time_s) FROM points WHERE run = r.id) + r.interval_s, 0)), 0)
         FROM runs r WHERE r.ending = 'open'"
largest=0
while kill -0 "$benches_pid" 2>/dev/null; do
  lag=$(sql "$lag_sql" 2>/dev/null || echo 0)
  largest=$(echo "if ($lag > $largest) $lag else $largest" | bc)
  sleep 0.5
done
wait "$benches_pid"
cpu_after=$(server_cpu)

# What the benches said (a measurement falling behind its pace on a crowded machine, delivery behind): for
# the reader; the verdict is the points.
said=$(cat "$work"/bench*/stderr | sort | uniq -c)
[ -n "$said" ] && { echo "the benches said:"; echo "$said"; }
journal_points=0
for i in $(seq 1 "$benches"); do
  n=$(XDG_STATE_HOME="$work/bench$i/state" "$zorcli" runs --json | sed -n 's/.*"points":\([0-9]*\).*/\1/p' | paste -sd+ | bc)
  journal_points=$((journal_points + n))
done
server_points=$(sql "SELECT count(*) FROM points")
distinct=$(sql "SELECT count(*) FROM (SELECT DISTINCT run, idx FROM points) p")
runs=$(sql "SELECT count(*) FROM runs WHERE ending = 'stop'")
read -r bench_user bench_sys < <(sed -n 2p "$work/bench-times" | sed 's/m/ /g; s/s//g' | awk '{print $1*60+$2, $3*60+$4}')

echo "runs ended and delivered:   $runs of $benches"
echo "points in the journals:     $journal_points"
echo "points in the database:     $server_points ($distinct distinct run and index)"
echo "largest lag:                ${largest} s"
echo "server CPU:                 $(echo "$cpu_after - $cpu_before" | bc) s in ${seconds} s"
echo "benches' CPU (all $benches):     user ${bench_user} s, system ${bench_sys} s"
if [ "$runs" -ne "$benches" ] || [ "$server_points" -ne "$journal_points" ] ||
   [ "$distinct" -ne "$server_points" ]; then
  echo "pg-load: FAILED"; exit 1
fi
echo "pg-load: every point once"
