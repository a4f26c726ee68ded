"""The package's exceptions: every failure of libzor is a ZorError carrying its status and the status's text;
those that Python has a built-in class for are that class as well."""
from __future__ import annotations

import ctypes
from typing import Dict, Optional, Type

from . import _native


class ZorError(Exception):
    """A call into libzor failed.

    ``status`` is the library's negative status number, ``name`` its name (``"ZOR_E_DEVICE"``), ``text`` the
    library's sentence for it and ``details`` what the library said of this failure (the bench file's line,
    the system's reason), which may be empty. ``str()`` gives text and details together.
    """

    def __init__(self, status: int, name: str, text: str, details: str = "") -> None:
        self.status = status
        self.name = name
        self.text = text
        self.details = details
        message = f"{text} ({details})" if details and details not in text else text
        self.message = f"{name}: {message}"
        super().__init__(self.message)

    def __str__(self) -> str:
        return self.message


class ZorValueError(ZorError, ValueError):
    """A value the library refused: out of range, NaN, or a text too long for the device."""


class ZorTypeError(ZorError, TypeError):
    """A handle or argument that the library needs was missing."""


class ZorFileNotFoundError(ZorError, FileNotFoundError):
    """A file that the library was to read does not exist (a record file, the bench file, the journal)."""


class ZorPermissionError(ZorError, PermissionError):
    """No permission to read or to write the file."""


class ZorTimeoutError(ZorError, TimeoutError):
    """A device's reply did not come in time."""


class ZorMemoryError(ZorError, MemoryError):
    """The library ran out of memory."""


class DeviceError(ZorError):
    """A device did not answer, is gone, or is not there."""


class BusyError(ZorError):
    """A measurement of the bench runs: its devices are the measurement's until it ends."""


class RecordFileError(ZorError, ValueError):
    """Not a record file, or shorter than its fields announce."""


class JournalError(ZorError):
    """The run journal is missing, cannot be read, or lacks the run asked for."""


_CLASSES: Dict[str, Type[ZorError]] = {
    "ZOR_E_NULL_ARGUMENT": ZorTypeError,
    "ZOR_E_OUT_OF_RANGE": ZorValueError,
    "ZOR_E_INVALID_DATA": ZorValueError,
    "ZOR_E_NO_DEVICE": DeviceError,
    "ZOR_E_DEVICE": DeviceError,
    "ZOR_E_DEVICE_TIMEOUT": ZorTimeoutError,
    "ZOR_E_DEVICE_GONE": DeviceError,
    "ZOR_E_NO_MEMORY": ZorMemoryError,
    "ZOR_E_BUSY": BusyError,
    "ZOR_E_FILE_NOT_FOUND": ZorFileNotFoundError,
    "ZOR_E_FILE_ACCESS": ZorPermissionError,
    "ZOR_E_FILE_FORMAT": RecordFileError,
    "ZOR_E_BENCH_FILE": ZorValueError,
    "ZOR_E_NO_JOURNAL": JournalError,
    "ZOR_E_JOURNAL": JournalError,
    "ZOR_E_NO_SUCH_RUN": JournalError,
}


def error_for(status: int, path: Optional[bytes] = None) -> ZorError:
    """The exception for a failed call's status, with the calling thread's details from the library."""
    buffer = ctypes.create_string_buffer(1024)
    _native.function("zor_last_error_message")(buffer, len(buffer))
    name = _native.text(_native.function("zor_status_name")(status))
    text = _native.text(_native.function("zor_status_text")(status))
    error = _CLASSES.get(name, ZorError)(status, name, text, _native.text(buffer.value))
    if path is not None and isinstance(error, OSError):
        error.filename = path.decode("utf-8", errors="surrogateescape")
    return error


def check(status: int, path: Optional[bytes] = None) -> None:
    """Raises the exception for status unless it is ZOR_OK."""
    if status != _native.OK:
        raise error_for(status, path)
