"""The C interface of libzor as ctypes sees it: the library, its structures and its functions' types."""
from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
from pathlib import Path
from typing import Any, Callable, List, Optional

CHANNELS = 8
MODULE_CHANNELS = 4
MAX_POINTS = 1_000_000
INFO_TEXT_BYTES = 256
GAP_RANGES = 32

OK = 0
E_OUT_OF_RANGE = -2
E_BUFFER_TOO_SMALL = -3
E_TIMED_OUT = -21
E_SESSION_ENDED = -22

BACKEND_USB = 0
BACKEND_SIMULATED = 1

CSV_HEADER = 1
CSV_LF = 2

_c_double_p = ctypes.POINTER(ctypes.c_double)
_c_int_p = ctypes.POINTER(ctypes.c_int)


class ChannelInfo(ctypes.Structure):
    _fields_ = [("channel", ctypes.c_int), ("kind", ctypes.c_int), ("index", ctypes.c_int), ("led", ctypes.c_int),
                ("control_volts", ctypes.c_double), ("range", ctypes.c_int), ("firmware", ctypes.c_uint),
                ("firmware_text", ctypes.c_char * 16), ("serial", ctypes.c_char * 64),
                ("name", ctypes.c_char * 32), ("sensor", ctypes.c_char * 32), ("version", ctypes.c_char * 32)]


class SessionSettings(ctypes.Structure):
    _fields_ = [("interval", ctypes.c_double), ("control_volts", ctypes.c_double * CHANNELS),
                ("range", ctypes.c_int * CHANNELS), ("led", ctypes.c_int * CHANNELS),
                ("point_limit", ctypes.c_int), ("time_limit", ctypes.c_double), ("journal", ctypes.c_int)]


class Point(ctypes.Structure):
    _fields_ = [("index", ctypes.c_int), ("time", ctypes.c_double), ("values", ctypes.c_double * CHANNELS),
                ("present", ctypes.c_int * CHANNELS)]


class SessionOutcome(ctypes.Structure):
    _fields_ = [("end", ctypes.c_int), ("points", ctypes.c_int), ("lost_channel", ctypes.c_int),
                ("first_failed_point", ctypes.c_int)]


class RecordSettings(ctypes.Structure):
    _fields_ = [("interval", ctypes.c_double), ("upper", ctypes.c_double), ("lower", ctypes.c_double),
                ("control_volts", ctypes.c_double * CHANNELS), ("count", ctypes.c_int)]


class RunInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_longlong), ("started", ctypes.c_char * 32), ("ended", ctypes.c_char * 32),
                ("end", ctypes.c_char * 16), ("interval", ctypes.c_double), ("points", ctypes.c_longlong),
                ("missing", ctypes.c_longlong), ("damaged", ctypes.c_int), ("kept", ctypes.c_int),
                ("simulated", ctypes.c_int), ("present", ctypes.c_int * CHANNELS),
                ("control_volts", ctypes.c_double * CHANNELS)]


class RunGaps(ctypes.Structure):
    _fields_ = [("missing_points", ctypes.c_longlong), ("damaged_points", ctypes.c_longlong),
                ("range_count", ctypes.c_int), ("ranges", (ctypes.c_int * 2) * GAP_RANGES)]


_P = ctypes.c_void_p
_S = ctypes.c_char_p
_I = ctypes.c_int
_D = ctypes.c_double
_Z = ctypes.c_size_t
_LL = ctypes.c_longlong

# Every function's arguments, so that ctypes converts (and refuses) what Python passes before C sees it.
_SIGNATURES = {
    "zor_status_name": [_I],
    "zor_status_text": [_I],
    "zor_last_error_message": [_S, _Z],
    "zor_version": [_c_int_p, _c_int_p, _c_int_p],
    "zor_version_text": [],
    "zor_has_group": [_I, _c_int_p],
    "zor_bench_open": [_I, _S, ctypes.POINTER(_P)],
    "zor_bench_close": [_P],
    "zor_bench_detect": [_P],
    "zor_bench_present": [_P, _I, _c_int_p],
    "zor_bench_channel": [_P, _I, ctypes.POINTER(ChannelInfo)],
    "zor_bench_channel_text": [_P, _I, _S, _Z],
    "zor_bench_set_led": [_P, _I, _I],
    "zor_bench_set_control_voltage": [_P, _I, _D],
    "zor_bench_set_range": [_P, _I, _I],
    "zor_bench_read": [_P, _I, _c_double_p],
    "zor_module_get_led": [_P, _I, _c_int_p],
    "zor_module_get_volts": [_P, _I, _c_double_p],
    "zor_board_get_led": [_P, _I, _I, _c_int_p],
    "zor_board_get_range": [_P, _I, _I, _c_int_p],
    "zor_session_settings_init": [ctypes.POINTER(SessionSettings)],
    "zor_session_start": [_P, ctypes.POINTER(SessionSettings), ctypes.POINTER(_P)],
    "zor_session_next_point": [_P, _D, ctypes.POINTER(Point)],
    "zor_session_stop": [_P],
    "zor_session_get_outcome": [_P, ctypes.POINTER(SessionOutcome)],
    "zor_session_release": [_P],
    "zor_record_file_info": [_S, ctypes.POINTER(RecordSettings)],
    "zor_record_file_load": [_S, ctypes.POINTER(RecordSettings), _c_double_p, _Z],
    "zor_record_file_save": [_S, ctypes.POINTER(RecordSettings), _c_double_p, _Z],
    "zor_record_stamps": [_I, _D, _c_double_p],
    "zor_csv_write": [_S, _c_double_p, _Z, _c_double_p, _Z, _I, _c_int_p, ctypes.c_uint],
    "zor_journal_open": [_S, ctypes.POINTER(_P)],
    "zor_journal_close": [_P],
    "zor_journal_runs": [_P, ctypes.POINTER(RunInfo), _Z, ctypes.POINTER(_Z)],
    "zor_journal_run": [_P, _LL, ctypes.POINTER(RunInfo)],
    "zor_journal_recover": [_P, _LL, ctypes.POINTER(RecordSettings), _c_double_p, _c_double_p, _Z,
                            ctypes.POINTER(RunGaps)],
}
_TEXT_RESULTS = ("zor_status_name", "zor_status_text", "zor_version_text")


def _library_names() -> List[str]:
    if sys.platform == "win32":
        return ["zor.dll"]
    if sys.platform == "darwin":
        return ["libzor.1.dylib", "libzor.dylib"]
    return ["libzor.so.1", "libzor.so"]


def _candidates() -> List[Path]:
    """Where the library may be, first match wins: ZOR_LIBRARY, beside the package, the install prefix's
    library folder (the package sits in <libdir>/python3/dist-packages/zor), the source tree's build."""
    here = Path(__file__).resolve().parent
    up = list(here.parents)
    folders = [here, here.parent.parent / "build" / "capi"] + up[2:3]
    if sys.platform == "win32":
        folders += [folder / "bin" for folder in up[3:4]]
    return [folder / name for folder in folders for name in _library_names()]


def _load() -> ctypes.CDLL:
    named = os.environ.get("ZOR_LIBRARY")
    if named:
        if not Path(named).is_file():
            raise FileNotFoundError(f"ZOR_LIBRARY names {named!r}, which is not a file.")
        return ctypes.CDLL(named)
    for path in _candidates():
        if path.is_file():
            return ctypes.CDLL(str(path))
    found = ctypes.util.find_library("zor")
    if found:
        return ctypes.CDLL(found)
    raise ImportError("libzor was not found beside the zor package, in its install prefix or on the system's "
                      "library path; set ZOR_LIBRARY to the library's file.")


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    for name, arguments in _SIGNATURES.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = ctypes.c_char_p if name in _TEXT_RESULTS else ctypes.c_int
    return lib


_lib: Optional[ctypes.CDLL] = None


def lib() -> ctypes.CDLL:
    """The loaded library, loaded on first use so that importing zor never fails for want of it."""
    global _lib
    if _lib is None:
        _lib = _declare(_load())
    return _lib


def function(name: str) -> Callable[..., Any]:
    """One of the library's functions by name."""
    f: Callable[..., Any] = getattr(lib(), name)
    return f


def text(raw: bytes) -> str:
    """A NUL-terminated field of the library as str (devices may send bytes that are not UTF-8)."""
    return raw.decode("utf-8", errors="replace")


def path_bytes(path: "str | bytes | os.PathLike[str] | os.PathLike[bytes]") -> bytes:
    """A file name as the file system's bytes."""
    return os.fsencode(path)
