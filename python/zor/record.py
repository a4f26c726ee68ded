"""Records: the `.kelzord` record file as numpy arrays, its save and the form's CSV export."""
from __future__ import annotations

import ctypes
import os
from typing import TYPE_CHECKING, Any, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

from . import _native
from .errors import RecordFileError, check

if TYPE_CHECKING:
    import pandas

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
FloatArray = npt.NDArray[np.float64]

# The file's fixed part: interval, upper and lower limit, eight control voltages (doubles), the count (int32);
# the values follow, channel by channel, as little-endian doubles.
HEADER_BYTES = 92
_VALUES = np.dtype("<f8")


def column_names(present: Sequence[bool]) -> list[str]:
    """The CSV header's value columns ("output 3 [µA]") of the outputs present."""
    return [f"output {ch + 1} [\u00b5A]" for ch in range(_native.CHANNELS) if present[ch]]


def frame(times: FloatArray, values: FloatArray, present: Sequence[bool]) -> "pandas.DataFrame":
    """A DataFrame with "time [s]" and one column per output present, named as the CSV header names it."""
    import pandas

    columns: dict[str, Any] = {"time [s]": times}
    for name, ch in zip(column_names(present), [c for c in range(_native.CHANNELS) if present[c]]):
        columns[name] = values[ch]
    return pandas.DataFrame(columns)


def stamps(count: int, interval: float) -> FloatArray:
    """The time stamps a run gives its first count points at interval, added up as the measuring cycle adds
    them (a record file keeps none)."""
    times = np.empty(count, dtype=np.float64)
    if count:
        check(_native.function("zor_record_stamps")(count, interval, _pointer(times)))
    return times


def _pointer(array: FloatArray) -> "ctypes._Pointer[ctypes.c_double]":
    return array.ctypes.data_as(ctypes.POINTER(ctypes.c_double))


class Record:
    """A measurement record: settings and eight channels of values in µA.

    ``values`` has shape (8, N): row ch is output ch + 1. ``times`` are the N time stamps in seconds.
    ``present`` says which outputs hold measured values (a record file does not say, so a loaded one
    marks all eight). A record from :func:`load` maps its file: its values are read when used and
    changing them changes the loaded array only, never the file.
    """

    def __init__(self, values: npt.ArrayLike, *, interval: float = 1.0, upper: float = 1.0, lower: float = 0.0,
                 control_volts: Optional[Sequence[float]] = None, times: Optional[npt.ArrayLike] = None,
                 present: Optional[Sequence[bool]] = None) -> None:
        """A record of the given values, shape (8, N), in µA; times default to the interval's stamps."""
        array = np.asarray(values, dtype=np.float64)
        if array.ndim != 2 or array.shape[0] != _native.CHANNELS:
            raise ValueError(f"values must have shape (8, N), one row per output; this array has shape {array.shape}.")
        if array.shape[1] > _native.MAX_POINTS:
            raise ValueError(f"A record holds at most {_native.MAX_POINTS} points; these values have {array.shape[1]}.")
        self.values: FloatArray = array
        self.interval = float(interval)
        self.upper = float(upper)
        self.lower = float(lower)
        volts = [0.5] * _native.CHANNELS if control_volts is None else [float(v) for v in control_volts]
        if len(volts) != _native.CHANNELS:
            raise ValueError(f"control_volts must hold 8 voltages, one per output; it holds {len(volts)}.")
        self.control_volts: FloatArray = np.array(volts, dtype=np.float64)
        self._times: Optional[FloatArray] = None
        if times is not None:
            self._times = np.asarray(times, dtype=np.float64)
            if self._times.shape != (self.count,):
                raise ValueError(f"times must hold one time per point ({self.count}); it has shape {self._times.shape}.")
        self.present = tuple(bool(p) for p in (present if present is not None else [True] * _native.CHANNELS))
        if len(self.present) != _native.CHANNELS:
            raise ValueError(f"present must say for each of the 8 outputs whether it was measured; it has {len(self.present)} entries.")

    @property
    def times(self) -> FloatArray:
        """The points' time stamps in seconds: those the record was given, or else the ones its interval implies
        (0, then one interval more per point, added up as the measuring cycle adds them), worked out when
        first asked for."""
        if self._times is None:
            self._times = stamps(self.count, self.interval)
        return self._times

    @property
    def count(self) -> int:
        """The number of points per channel."""
        return int(self.values.shape[1])

    def __len__(self) -> int:
        return self.count

    def __repr__(self) -> str:
        return f"<zor.Record {self.count} points, interval {self.interval} s>"

    def _settings(self) -> _native.RecordSettings:
        settings = _native.RecordSettings()
        settings.interval, settings.upper, settings.lower = self.interval, self.upper, self.lower
        for ch in range(_native.CHANNELS):
            settings.control_volts[ch] = float(self.control_volts[ch])
        settings.count = self.count
        return settings

    def _contiguous_values(self) -> FloatArray:
        return np.ascontiguousarray(self.values, dtype=np.float64)

    def save(self, path: PathLike) -> None:
        """Writes the record file; an existing file is replaced only once the new one is complete and synced."""
        values = self._contiguous_values()
        name = _native.path_bytes(path)
        check(_native.function("zor_record_file_save")(name, self._settings(), _pointer(values), max(self.count, 1)),
              name)

    def to_csv(self, path: PathLike, *, header: bool = False, lf: bool = False) -> None:
        """The form's CSV export of the outputs present: per point a time and a value field for each (the form's
        bytes unless header or lf is set: a first line naming the columns, LF line ends instead of CR LF)."""
        values = self._contiguous_values()
        times = np.ascontiguousarray(self.times, dtype=np.float64)
        present = (ctypes.c_int * _native.CHANNELS)(*[int(p) for p in self.present])
        flags = (_native.CSV_HEADER if header else 0) | (_native.CSV_LF if lf else 0)
        name = _native.path_bytes(path)
        check(_native.function("zor_csv_write")(name, _pointer(times), 0, _pointer(values), max(self.count, 1),
                                                self.count, present, flags), name)

    def to_pandas(self) -> "pandas.DataFrame":
        """The record as a pandas DataFrame: "time [s]" and one column per output present, in µA, named as the
        CSV header names them. Needs pandas."""
        return frame(self.times, self.values, self.present)


def load(path: PathLike) -> Record:
    """Reads a record file (*.kelzord). Its values are mapped from the file, not copied; a file that cannot
    be mapped is read. FileNotFoundError when there is no such file, RecordFileError (a ValueError) when it
    is not a record file or shorter than it announces."""
    name = _native.path_bytes(path)
    settings = _native.RecordSettings()
    check(_native.function("zor_record_file_info")(name, ctypes.byref(settings)), name)
    count = settings.count
    values = _map_values(name, count)
    if values is None:
        values = np.empty((_native.CHANNELS, max(count, 1)), dtype=np.float64)
        check(_native.function("zor_record_file_load")(name, ctypes.byref(settings), _pointer(values), max(count, 1)),
              name)
        count = settings.count
        values = values[:, :count]
    return Record(values, interval=settings.interval, upper=settings.upper, lower=settings.lower,
                  control_volts=list(settings.control_volts))


def _map_values(name: bytes, count: int) -> Optional[FloatArray]:
    if count == 0:
        return np.empty((_native.CHANNELS, 0), dtype=np.float64)
    try:
        if os.stat(name).st_size < HEADER_BYTES + _native.CHANNELS * 8 * count:
            return None  # cut short since the library looked: its load says so
        mapped: FloatArray = np.memmap(name, dtype=_VALUES, mode="c", offset=HEADER_BYTES,
                                       shape=(_native.CHANNELS, count))
        return mapped
    except (OSError, ValueError):
        return None  # not a file that maps (a pipe, a special file system): read it instead
