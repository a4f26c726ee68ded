"""The zor package against what its jobs cannot do without: zor.load() of a full record file (8 x 1,000,000
points) against numpy.fromfile of the same bytes (and, with no goal, both with one pass over the values: load maps
the file, so its pages are read when the values are first used), and zor.recover() of a journaled 1,000,000-point run into numpy arrays
against zor-cli recover of it to a record file. Every benchmark runs once per round in a new random order;
the ratios are medians over the rounds with their spread, on the wall clock (zor-cli is another process).

python3 bench/python_bench.py <zor-cli> [rounds]; ZOR_LIBRARY names the library, PYTHONPATH the package.
Exits 2 when a goal is missed, 1 when an output differs from its reference."""
from __future__ import annotations

import os
import random
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Callable, Dict, List, Tuple

import numpy as np

import zor

POINTS = 1_000_000


def full_record(folder: Path) -> Path:
    values = np.add.outer(np.arange(8.0), np.arange(POINTS) * 0.001)
    path = folder / "full.kelzord"
    zor.Record(values, interval=0.1).save(path)
    return path


def journaled_run(cli: str, folder: Path) -> Path:
    """A journal holding run 1 of 1,000,000 points: zor-cli measures a short run, SQLite makes it long."""
    environment = dict(os.environ, XDG_STATE_HOME=str(folder / "state"), XDG_CONFIG_HOME=str(folder / "profile"))
    subprocess.run([cli, "measure", "--simulate", "--interval", "0.1", "--points", "2", "-o", "-"],
                   env=environment, check=True, capture_output=True)
    journal = folder / "state" / "Zor" / "journal.sqlite3"
    with sqlite3.connect(journal) as database:
        database.execute("DELETE FROM point")
        database.execute(
            "WITH RECURSIVE i(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM i WHERE n + 1 < ?) "
            "INSERT INTO point SELECT 1, n, n * 0.1, n * 0.001, n * 0.001 + 1, n * 0.001 + 2, n * 0.001 + 3, "
            "n * 0.001 + 4, n * 0.001 + 5, n * 0.001 + 6, n * 0.001 + 7 FROM i", (POINTS,))
        database.execute("UPDATE run SET points_written = ?, points_measured = ? WHERE id = 1", (POINTS, POINTS))
    return journal


def main() -> int:
    cli = sys.argv[1]
    rounds = max(int(sys.argv[2]) if len(sys.argv) > 2 else 5, 3)
    with tempfile.TemporaryDirectory(prefix="zor-python-bench-") as name:
        folder = Path(name)
        record = full_record(folder)
        journal = journaled_run(cli, folder)
        recovered_file = folder / "recovered.kelzord"
        environment = dict(os.environ, XDG_STATE_HOME=str(folder / "state"))

        def cli_recover() -> None:
            subprocess.run([cli, "recover", "1", "-o", str(recovered_file)], env=environment, check=True,
                           capture_output=True)

        reference = np.fromfile(record, dtype="<f8", offset=92).reshape(8, POINTS)
        if zor.load(record).values.tobytes() != reference.tobytes():
            print("zor.load() does not give the file's values")
            return 1
        cli_recover()
        if zor.recover(1, journal).values.tobytes() != zor.load(recovered_file).values.tobytes():
            print("zor.recover() differs from zor-cli recover")
            return 1

        benchmarks: Dict[str, Callable[[], object]] = {
            "load": lambda: zor.load(record),
            "fromfile": lambda: np.fromfile(record, dtype="<f8", offset=92),
            "load+sum": lambda: float(zor.load(record).values.sum()),
            "fromfile+sum": lambda: float(np.fromfile(record, dtype="<f8", offset=92).sum()),
            "recover": lambda: zor.recover(1, journal),
            "cli recover": cli_recover,
        }
        times: Dict[str, List[float]] = {what: [] for what in benchmarks}
        for round_number in range(rounds):
            print(f"-- round {round_number + 1} of {rounds}", flush=True)
            order = list(benchmarks)
            random.shuffle(order)
            for what in order:
                began = time.perf_counter()
                benchmarks[what]()
                times[what].append(time.perf_counter() - began)

    ratios: List[Tuple[str, str, str, float]] = [
        ("zor.load() / numpy.fromfile of a full record", "load", "fromfile", 1.2),
        ("zor.load() + a sum / numpy.fromfile + a sum", "load+sum", "fromfile+sum", 0.0),
        ("zor.recover() of 1,000,000 points / zor-cli recover", "recover", "cli recover", 1.2),
    ]
    print(f"\n{'ratio (wall clock, within each round)':58} {'median':>9} {'spread':>19} {'ms':>9}  goal")
    met = True
    for what, numerator, denominator, limit in ratios:  # a limit of 0 states no goal
        quotients = [a / b for a, b in zip(times[numerator], times[denominator])]
        median = statistics.median(quotients)
        ok = limit == 0 or median <= limit
        met = met and ok
        milliseconds = statistics.median(times[numerator]) * 1000
        goal = f"at most {limit:g}: {'met' if ok else 'MISSED'}" if limit else ""
        print(f"{what:58} {median:9.3f} {min(quotients):8.3f} - {max(quotients):8.3f} {milliseconds:9.1f}  {goal}")
    print(f"({rounds} rounds)")
    return 0 if met else 2


if __name__ == "__main__":
    sys.exit(main())
