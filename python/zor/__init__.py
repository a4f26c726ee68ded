"""Zor's bench monitor from Python: script the bench, read records and runs as numpy arrays.

``zor.Bench`` opens the bench (USB, or the simulated one), ``Bench.measure`` measures as ``zor-cli measure``
does, ``zor.load`` reads a record file, ``zor.runs`` and ``zor.recover`` read the run journal. Values are
µA, times seconds. Failures of the library are :class:`ZorError`.
"""
from __future__ import annotations

from . import _native
from .bench import RANGES, Bench, Channel, Measurement, Sample
from .errors import (BusyError, DeviceError, JournalError, RecordFileError, ZorError, ZorFileNotFoundError,
                     ZorPermissionError, ZorTimeoutError, ZorTypeError, ZorValueError)
from .journal import Gaps, RecoveredRecord, Run, recover, runs
from .record import Record, load

__version__ = "1.2.0"

__all__ = ["Bench", "Channel", "Measurement", "Sample", "RANGES", "Record", "RecoveredRecord", "Run", "Gaps",
           "load", "runs", "recover", "library_version", "ZorError", "ZorValueError", "ZorTypeError",
           "ZorFileNotFoundError", "ZorPermissionError", "ZorTimeoutError", "DeviceError", "BusyError",
           "RecordFileError", "JournalError", "__version__"]


def library_version() -> str:
    """The version of the libzor that the package loaded ("1.2.0")."""
    return _native.text(_native.function("zor_version_text")())
