"""The run journal: the runs Zor and zor-cli measured, and a run's points recovered as a record."""
from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import List, Optional, Tuple

import numpy as np

from . import _native
from .errors import check
from .record import FloatArray, PathLike, Record


@dataclass(frozen=True)
class Run:
    """A run as ``zor-cli runs --json`` lists it."""

    id: int
    started: str
    """Start, UTC, ISO 8601."""
    ended: str
    """End, UTC, ISO 8601; "" while open."""
    end: str
    """How it ended: "open", "stop", "clear", "exit", "signal" or "interrupted"."""
    interval: float
    points: int
    """Points the journal holds."""
    missing: int
    """Points of the run the journal lacks."""
    damaged: bool
    kept: bool
    """Kept until Zor's restore question is answered."""
    simulated: bool
    present: Tuple[bool, ...]
    """The outputs measured, output 1 first."""
    control_volts: Tuple[float, ...]
    """Each module's control voltage at the start (-1.0: no answer)."""


@dataclass(frozen=True)
class Gaps:
    """What a recovery found missing: those points hold NaN."""

    missing_points: int
    damaged_points: int
    ranges: Tuple[Tuple[int, int], ...]
    """The first ranges of missing point indexes, (first, last)."""
    range_count: int
    """How many ranges there are in all."""


class RecoveredRecord(Record):
    """A run recovered from the journal: a record as it was at the run's last journaled point, with the run
    and what the journal lacked (``gaps``). ``channel_times`` are the time stamps of each output (8, N)."""

    run: Run
    gaps: Gaps
    channel_times: FloatArray


class _Journal:
    def __init__(self, path: Optional[PathLike]) -> None:
        self.name = None if path is None else _native.path_bytes(path)
        handle = ctypes.c_void_p()
        check(_native.function("zor_journal_open")(self.name, ctypes.byref(handle)), self.name)
        self.handle = handle.value

    def __enter__(self) -> "_Journal":
        return self

    def __exit__(self, *error: object) -> None:
        check(_native.function("zor_journal_close")(self.handle))


def _run(info: _native.RunInfo) -> Run:
    return Run(id=int(info.id), started=_native.text(info.started), ended=_native.text(info.ended),
               end=_native.text(info.end), interval=float(info.interval), points=int(info.points),
               missing=int(info.missing), damaged=bool(info.damaged), kept=bool(info.kept),
               simulated=bool(info.simulated), present=tuple(bool(p) for p in info.present),
               control_volts=tuple(float(v) for v in info.control_volts))


def runs(journal: Optional[PathLike] = None) -> List[Run]:
    """Every run of the run journal, oldest first (journal: a journal file; None for the one Zor and zor-cli
    use). The journal is only read. JournalError when there is none."""
    with _Journal(journal) as opened:
        count = ctypes.c_size_t()
        while True:
            capacity = count.value
            infos = (_native.RunInfo * max(capacity, 1))()
            status = _native.function("zor_journal_runs")(opened.handle, infos, capacity, ctypes.byref(count))
            if status == _native.E_BUFFER_TOO_SMALL or (status == _native.OK and count.value > capacity):
                continue
            check(status)
            return [_run(infos[i]) for i in range(count.value)]


def _check_id(run_id: object) -> int:
    if isinstance(run_id, bool) or not isinstance(run_id, int):
        raise TypeError(f"A run is named by its id, a whole number, not {type(run_id).__name__}.")
    return run_id


def recover(run_id: int, journal: Optional[PathLike] = None) -> RecoveredRecord:
    """The record as it was when the run's last point was journaled (the runs it continues included), with NaN
    (value and time) where the journal lacks points. The journal is only read."""
    ident = _check_id(run_id)
    with _Journal(journal) as opened:
        info = _native.RunInfo()
        check(_native.function("zor_journal_run")(opened.handle, ident, ctypes.byref(info)))
        stride = max(int(info.points + info.missing), 1)
        while True:
            settings = _native.RecordSettings()
            values = np.empty((_native.CHANNELS, stride), dtype=np.float64)
            times = np.empty((_native.CHANNELS, stride), dtype=np.float64)
            gaps = _native.RunGaps()
            status = _native.function("zor_journal_recover")(
                opened.handle, ident, ctypes.byref(settings), values.ctypes.data_as(ctypes.POINTER(ctypes.c_double)),
                times.ctypes.data_as(ctypes.POINTER(ctypes.c_double)), stride, ctypes.byref(gaps))
            if status == _native.E_BUFFER_TOO_SMALL and settings.count > stride:
                stride = settings.count
                continue
            check(status)
            break
    count = settings.count
    run = _run(info)
    first = next((ch for ch in range(_native.CHANNELS) if run.present[ch]), 0)
    record = RecoveredRecord(values[:, :count], interval=settings.interval, upper=settings.upper,
                             lower=settings.lower, control_volts=list(settings.control_volts),
                             times=times[first, :count], present=run.present)
    record.run = run
    record.channel_times = times[:, :count]
    record.gaps = Gaps(int(gaps.missing_points), int(gaps.damaged_points),
                       tuple((int(gaps.ranges[i][0]), int(gaps.ranges[i][1]))
                             for i in range(min(gaps.range_count, _native.GAP_RANGES))), int(gaps.range_count))
    return record
