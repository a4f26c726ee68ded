"""The bench: its modules and board ports, and measurements on it."""
from __future__ import annotations

import ctypes
import math
import numbers
import os
import signal
import threading
from types import FrameType, TracebackType
from typing import TYPE_CHECKING, Any, Iterator, List, Mapping, Optional, Tuple, Type, Union

import numpy as np

from . import _native
from .errors import check
from .record import FloatArray, PathLike, frame

if TYPE_CHECKING:
    import pandas

RANGES = ("x1", "x10", "x100", "x1000", "x10000")
_KINDS = ("empty", "module", "board")
_BOARD_LED = 1  # the board's LED that the form switches


class Channel:
    """One output of the bench (outputs 1 to 4 are modules, 5 to 8 board ports), with the form's controls.

    Each property asks the device when read, as the form's information does; setting one sends it as the
    form's control does.
    """

    def __init__(self, bench: "Bench", channel: int) -> None:
        self._bench = bench
        self.channel = channel
        """0 to 7, the row of this output in a measurement's values."""

    @property
    def output(self) -> int:
        """The output's number as operators and the CSV header give it, 1 to 8."""
        return self.channel + 1

    def _info(self) -> _native.ChannelInfo:
        info = _native.ChannelInfo()
        check(_native.function("zor_bench_channel")(self._bench._handle(), self.channel, ctypes.byref(info)))
        return info

    @property
    def kind(self) -> str:
        """"module", "board" or "empty" (nothing was found there)."""
        return _KINDS[self._info().kind]

    @property
    def present(self) -> bool:
        """Whether detection found a device at this output."""
        present = ctypes.c_int()
        check(_native.function("zor_bench_present")(self._bench._handle(), self.channel, ctypes.byref(present)))
        return bool(present.value)

    @property
    def serial(self) -> str:
        """The device's serial."""
        return _native.text(self._info().serial)

    @property
    def texts(self) -> Mapping[str, str]:
        """What the device says of itself: serial and, for a module, name, sensor and version; for a board,
        its firmware as "a.b.c"."""
        info = self._info()
        if info.kind == 1:
            return {"serial": _native.text(info.serial), "name": _native.text(info.name),
                    "sensor": _native.text(info.sensor), "version": _native.text(info.version)}
        return {"serial": _native.text(info.serial), "firmware": _native.text(info.firmware_text)}

    @property
    def info_text(self) -> str:
        """The output's information text as the form shows it on a click on its label."""
        buffer = ctypes.create_string_buffer(_native.INFO_TEXT_BYTES)
        check(_native.function("zor_bench_channel_text")(self._bench._handle(), self.channel, buffer, len(buffer)))
        return _native.text(buffer.value)

    @property
    def led(self) -> bool:
        """The LED, as the device reports it now; setting it switches it as the form's LED box does."""
        info = self._info()
        on = ctypes.c_int()
        if info.kind == 1:
            check(_native.function("zor_module_get_led")(self._bench._handle(), info.index, ctypes.byref(on)))
        elif info.kind == 2:
            check(_native.function("zor_board_get_led")(self._bench._handle(), info.index, _BOARD_LED,
                                                        ctypes.byref(on)))
        return bool(on.value)

    @led.setter
    def led(self, on: bool) -> None:
        if not isinstance(on, (bool, int)):
            raise TypeError(f"led takes True or False, not {type(on).__name__}.")
        check(_native.function("zor_bench_set_led")(self._bench._handle(), self.channel, int(bool(on))))

    @property
    def control_voltage(self) -> Optional[float]:
        """A module's control voltage in volts as it reports it (None when it does not answer); setting it
        (0.5 to 1.0 V) is the form's Set button. Board ports have none."""
        info = self._info()
        if info.kind != 1:
            return None
        volts = ctypes.c_double()
        check(_native.function("zor_module_get_volts")(self._bench._handle(), info.index, ctypes.byref(volts)))
        return None if volts.value < 0 else volts.value

    @control_voltage.setter
    def control_voltage(self, volts: float) -> None:
        volts = _voltage(volts, f"output {self.output}")
        check(_native.function("zor_bench_set_control_voltage")(self._bench._handle(), self.channel, volts))

    @property
    def range(self) -> Optional[str]:
        """A board port's gain range ("x1" to "x10000"; None for a module or when the board does not say);
        setting it is the form's range list, which sets every range port of the board."""
        info = self._info()
        if info.kind != 2:
            return None
        value = ctypes.c_int()
        check(_native.function("zor_board_get_range")(self._bench._handle(), info.index, 0, ctypes.byref(value)))
        selection = value.value - 1  # the board counts its ranges from 1
        return RANGES[selection] if 0 <= selection < len(RANGES) else None

    @range.setter
    def range(self, value: str) -> None:
        check(_native.function("zor_bench_set_range")(self._bench._handle(), self.channel,
                                                      _range(value, f"output {self.output}")))

    def read(self) -> float:
        """One reading in µA as a measurement's tick takes it (a board port: the mean of the records it
        queued since its last reading, 0.0 for none)."""
        value = ctypes.c_double()
        check(_native.function("zor_bench_read")(self._bench._handle(), self.channel, ctypes.byref(value)))
        return value.value

    def __repr__(self) -> str:
        return f"<zor.Channel output {self.output}>"


def _voltage(volts: object, where: str) -> float:
    if isinstance(volts, bool) or not isinstance(volts, numbers.Real):
        raise TypeError(f"The control voltage of {where} must be a number of volts, not {type(volts).__name__}.")
    value = float(volts)
    if math.isnan(value) or not 0.5 <= value <= 1.0:
        raise ValueError(f"The control voltage of {where} must be within 0.5 to 1.0 V; {value} is not.")
    return value


def _range(value: object, where: str) -> int:
    if isinstance(value, str) and value.lower() in RANGES:
        return RANGES.index(value.lower())
    raise ValueError(f"The range of {where} must be one of {', '.join(RANGES)}; {value!r} is not.")


def _outputs(setting: object, name: str, first: int, last: int) -> List[Tuple[int, object]]:
    """A per-output setting as (channel, value): a mapping of outputs (numbered as zor-cli's CH, 1 to 8) or
    one value for every output from first to last that detection found."""
    if setting is None:
        return []
    if isinstance(setting, Mapping):
        pairs = []
        for output, value in setting.items():
            if isinstance(output, bool) or not isinstance(output, int):
                raise TypeError(f"{name} maps outputs (numbers {first} to {last}) to settings; {output!r} is no output.")
            if not first <= output <= last:
                raise ValueError(f"{name} takes outputs {first} to {last}; output {output} is not one of them.")
            pairs.append((output - 1, value))
        return pairs
    return [(-1, setting)]


class Bench:
    """The bench: real devices over USB, or the simulated bench (``simulate=True`` for the built-in one, or the
    name of a bench file). Use it as a context manager; leaving it releases the devices.

    A process has one bench: the device library's tables are process-wide, so the first bench chooses USB or
    the simulated bench (and its file) for the whole process.
    """

    def __init__(self, simulate: Union[bool, PathLike] = False) -> None:
        """Opens the bench and detects its devices as the form's Detection button does."""
        if simulate is True:
            backend, bench_file = _native.BACKEND_SIMULATED, None
        elif simulate is False:
            backend, bench_file = _native.BACKEND_USB, None
        elif isinstance(simulate, (str, bytes, os.PathLike)):
            backend, bench_file = _native.BACKEND_SIMULATED, _native.path_bytes(simulate)
            if not os.path.exists(bench_file):
                raise FileNotFoundError(2, "There is no such bench file", os.fsdecode(bench_file))
        else:
            raise TypeError(f"simulate takes True, False or a bench file's name, not {type(simulate).__name__}.")
        handle = ctypes.c_void_p()
        check(_native.function("zor_bench_open")(backend, bench_file, ctypes.byref(handle)), bench_file)
        self._bench: Optional[int] = handle.value
        self.channels = tuple(Channel(self, ch) for ch in range(_native.CHANNELS))
        """The eight outputs, found or not; channels[ch] is output ch + 1."""

    def _handle(self) -> int:
        if self._bench is None:
            raise ValueError("The bench is closed.")
        return self._bench

    def __enter__(self) -> "Bench":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], error: Optional[BaseException],
                 trace: Optional[TracebackType]) -> None:
        self.close()

    def close(self) -> None:
        """Releases every device found. Closing twice does nothing."""
        if self._bench is not None:
            handle, self._bench = self._bench, None
            check(_native.function("zor_bench_close")(handle))

    def detect(self) -> None:
        """Releases the devices and detects again (devices plugged in or out meanwhile)."""
        check(_native.function("zor_bench_detect")(self._handle()))

    def output(self, number: int) -> Channel:
        """Output number (1 to 8, as operators count them)."""
        if isinstance(number, bool) or not isinstance(number, int) or not 1 <= number <= _native.CHANNELS:
            raise ValueError(f"Outputs are numbered 1 to 8; {number!r} is not one of them.")
        return self.channels[number - 1]

    @property
    def modules(self) -> List[Channel]:
        """The module outputs (1 to 4) that detection found."""
        return [c for c in self.channels[:_native.MODULE_CHANNELS] if c.present]

    @property
    def ports(self) -> List[Channel]:
        """The board ports (outputs 5 to 8) that detection found."""
        return [c for c in self.channels[_native.MODULE_CHANNELS:] if c.present]

    def measure(self, *, interval: float = 1.0, points: Optional[int] = None, duration: Optional[float] = None,
                voltages: Union[None, float, Mapping[int, float]] = None,
                ranges: Union[None, str, Mapping[int, str]] = None,
                leds: Union[None, bool, Mapping[int, bool]] = None, journal: bool = True) -> "Measurement":
        """Starts a measurement as ``zor-cli measure`` runs one and returns it while it runs.

        interval: seconds per point (0.1 to 999). points / duration: end after this many points / seconds
        (whole 100 ms ticks); neither: until :meth:`Measurement.stop`. voltages, ranges, leds: one value for
        every module (voltages, 0.5 to 1.0 V), board port (ranges, "x1" to "x10000") or output (leds), or a
        mapping of outputs numbered 1 to 8 as zor-cli's CH to their setting; outputs left out stay as found.
        journal: whether the run goes to the run journal.

        Iterate the measurement for its points as they come, or call :meth:`Measurement.wait` for all of them
        as arrays. Every setting is checked before any device is touched.
        """
        settings = _native.SessionSettings()
        check(_native.function("zor_session_settings_init")(ctypes.byref(settings)))
        settings.interval = _number(interval, "interval", 0.1, 999.0)
        if points is not None:
            if isinstance(points, bool) or not isinstance(points, int):
                raise TypeError(f"points must be a whole number of points, not {type(points).__name__}.")
            if not 1 <= points <= _native.MAX_POINTS:
                raise ValueError(f"points must be within 1 to {_native.MAX_POINTS}; {points} is not.")
            settings.point_limit = points
        if duration is not None:
            settings.time_limit = _number(duration, "duration", 0.1, math.inf)
        for ch, value in self._per_output(voltages, "voltages", 1, 4):
            settings.control_volts[ch] = _voltage(value, f"output {ch + 1}")
        for ch, value in self._per_output(ranges, "ranges", 5, 8):
            settings.range[ch] = _range(value, f"output {ch + 1}")
        for ch, value in self._per_output(leds, "leds", 1, 8):
            if not isinstance(value, (bool, int)) or value not in (0, 1):
                raise TypeError(f"The LED of output {ch + 1} takes True or False, not {value!r}.")
            settings.led[ch] = int(value)
        if not isinstance(journal, bool):
            raise TypeError(f"journal takes True or False, not {type(journal).__name__}.")
        settings.journal = int(journal)
        return Measurement(self._handle(), settings)

    def _per_output(self, setting: object, name: str, first: int, last: int) -> List[Tuple[int, object]]:
        pairs = _outputs(setting, name, first, last)
        if pairs and pairs[0][0] == -1:
            found = [c.channel for c in self.channels[first - 1:last] if c.present]
            return [(ch, pairs[0][1]) for ch in found]
        return pairs


def _number(value: object, name: str, low: float, high: float) -> float:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number of seconds, not {type(value).__name__}.")
    number = float(value)
    if math.isnan(number) or not low <= number <= high:
        raise ValueError(f"{name} must be within {low:g} to {high:g} s; {number:g} is not.")
    return number


_ENDS = ("running", "limit", "stopped", "record full", "device lost")


class Measurement:
    """A measurement running on the bench, as ``zor-cli measure`` runs it.

    Iterating gives each point as it is stored (index, time in s, values of the eight outputs in µA);
    :meth:`wait` waits for the end. Either way every point taken is kept: ``times``, ``values`` (8, N) and
    :meth:`to_pandas` give those so far. Ctrl+C (KeyboardInterrupt) while waiting ends the run as Ctrl+C ends
    zor-cli's: the run stops, its journal run ends, the points are kept, then the KeyboardInterrupt goes on.
    The interpreter lock is free while the library waits for a point, so other threads run.
    """

    _WAIT_SECONDS = 0.25  # how often Python looks for Ctrl+C while it waits for a point

    def __init__(self, bench: int, settings: _native.SessionSettings) -> None:
        handle = ctypes.c_void_p()
        check(_native.function("zor_session_start")(bench, ctypes.byref(settings), ctypes.byref(handle)))
        self._session: Optional[int] = handle.value
        self._times: List[float] = []
        self._values: List[Tuple[float, ...]] = []
        self.present: Tuple[bool, ...] = (False,) * _native.CHANNELS
        """Which outputs the measurement reads (where detection found a device)."""
        self.interrupted = False
        """Whether Ctrl+C ended the run."""
        self._outcome = _native.SessionOutcome()

    def __enter__(self) -> "Measurement":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], error: Optional[BaseException],
                 trace: Optional[TracebackType]) -> None:
        self.close()

    def __iter__(self) -> Iterator["Sample"]:
        previous = self._catch_ctrl_c()
        try:
            while self._session is not None:
                sample = self._next()
                if sample is None:
                    break
                yield sample
        except KeyboardInterrupt:
            self._interrupt()
            raise
        finally:
            if previous is not None:
                signal.signal(signal.SIGINT, previous)
        self.close()
        if self.interrupted:
            raise KeyboardInterrupt

    def _catch_ctrl_c(self) -> Optional[Any]:
        """While the main thread takes points, Ctrl+C stops the run as zor-cli's does: the points stored up to
        the stop are still taken, then KeyboardInterrupt is raised. Raised at once, it could fall between the
        library handing over a point and Python keeping it."""
        if threading.current_thread() is not threading.main_thread():
            return None
        previous = signal.getsignal(signal.SIGINT)
        if previous is not signal.default_int_handler:
            return None

        def stop(number: int, frame: Optional[FrameType]) -> None:
            self.interrupted = True
            self.stop()

        signal.signal(signal.SIGINT, stop)
        return previous

    def _next(self) -> Optional["Sample"]:
        point = _native.Point()
        assert self._session is not None
        while True:
            status = _native.function("zor_session_next_point")(self._session, self._WAIT_SECONDS,
                                                                ctypes.byref(point))
            if status == _native.E_TIMED_OUT:
                continue
            if status == _native.E_SESSION_ENDED:
                return None
            check(status)
            values = tuple(point.values)
            self.present = tuple(bool(p) for p in point.present)
            self._times.append(point.time)
            self._values.append(values)
            return Sample(point.index, point.time, np.array(values))

    def _interrupt(self) -> None:
        self.interrupted = True
        if self._session is not None:
            check(_native.function("zor_session_stop")(self._session))
            while self._next() is not None:
                pass
        self.close()

    def stop(self) -> None:
        """Asks the run to end; it ends within a tick. Safe from any thread."""
        if self._session is not None:
            check(_native.function("zor_session_stop")(self._session))

    def wait(self) -> "Measurement":
        """Waits for the end of the run, keeping every point, and returns the measurement."""
        for _ in self:
            pass
        return self

    def close(self) -> None:
        """Stops the run if it still runs, waits for its end and frees it (the bench's devices are the bench's
        again). Points not yet taken are taken first."""
        if self._session is None:
            return
        check(_native.function("zor_session_stop")(self._session))
        while self._next() is not None:
            pass
        handle, self._session = self._session, None
        check(_native.function("zor_session_get_outcome")(handle, ctypes.byref(self._outcome)))
        check(_native.function("zor_session_release")(handle))

    @property
    def end(self) -> str:
        """How the run ended: "running", "limit", "stopped", "record full" or "device lost"."""
        if self._session is not None:
            check(_native.function("zor_session_get_outcome")(self._session, ctypes.byref(self._outcome)))
        return _ENDS[self._outcome.end]

    @property
    def lost_output(self) -> Optional[int]:
        """After "device lost": the output (1 to 8) whose device stopped answering."""
        channel = self._outcome.lost_channel
        return channel + 1 if self.end == "device lost" and channel >= 0 else None

    @property
    def times(self) -> FloatArray:
        """The time stamps of the points taken, in seconds."""
        return np.array(self._times, dtype=np.float64)

    @property
    def values(self) -> FloatArray:
        """The values of the points taken, shape (8, N), in µA (0.0 where no device was found)."""
        if not self._values:
            return np.empty((_native.CHANNELS, 0), dtype=np.float64)
        return np.array(self._values, dtype=np.float64).T.copy()

    def to_pandas(self) -> "pandas.DataFrame":
        """The points taken as a DataFrame: "time [s]" and one column per output read, in µA, named as the
        CSV header names them. Needs pandas."""
        return frame(self.times, self.values, self.present)

    def __len__(self) -> int:
        return len(self._times)


class Sample:
    """One point of a measurement: its index in the run, its time stamp (s) and the eight outputs' values
    (µA, 0.0 where no device was found)."""

    __slots__ = ("index", "time", "values")

    def __init__(self, index: int, time: float, values: FloatArray) -> None:
        self.index = index
        self.time = time
        self.values = values

    def __repr__(self) -> str:
        return f"<zor.Sample {self.index} at {self.time:.3f} s>"
