"""The package's tests run on the simulated bench of data/python_bench.txt, each with a journal of its own.

ctest names the library (ZOR_LIBRARY), zor-cli (ZOR_CLI) and the package's folder (on PYTHONPATH)."""
from __future__ import annotations

import os
import subprocess
from pathlib import Path
from typing import Iterator, List

import pytest

import zor

DATA = Path(__file__).parent / "data"
BENCH_FILE = DATA / "python_bench.txt"


@pytest.fixture(autouse=True)
def own_journal(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Path:
    """A journal and profile in the test's own folder, for the library and for zor-cli alike."""
    monkeypatch.setenv("XDG_STATE_HOME", str(tmp_path / "state"))
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "profile"))
    return tmp_path / "state" / "Zor" / "journal.sqlite3"


@pytest.fixture(scope="session")
def bench() -> Iterator[zor.Bench]:
    """The process's one bench (the device library's tables are process-wide)."""
    with zor.Bench(simulate=BENCH_FILE) as opened:
        yield opened


def zor_cli(*arguments: str, status: int = 0) -> "subprocess.CompletedProcess[str]":
    """Runs zor-cli and checks its exit status."""
    command: List[str] = [os.environ["ZOR_CLI"], *arguments]
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    assert done.returncode == status, done.stderr
    return done
