"""libzor through Python's ctypes, the standard library only.

Loads the library named by ZOR_LIBRARY, opens the built-in simulated bench, reads one channel and one
point of a measuring session; then
lists a journal that zor-cli (ZOR_CLI) measured into, with two of its points taken out, and checks that
the C interface says of it what `zor-cli runs --json` says, and recovers NaN for the missing points.
"""
import ctypes
import json
import math
import os
import sqlite3
import subprocess
import sys
import tempfile
import unittest

CHANNELS = 8


class ChannelInfo(ctypes.Structure):
    _fields_ = [("channel", ctypes.c_int), ("kind", ctypes.c_int), ("index", ctypes.c_int), ("led", ctypes.c_int),
                ("control_volts", ctypes.c_double), ("range", ctypes.c_int), ("firmware", ctypes.c_uint),
                ("firmware_text", ctypes.c_char * 16), ("serial", ctypes.c_char * 64), ("name", ctypes.c_char * 32),
                ("sensor", ctypes.c_char * 32), ("version", ctypes.c_char * 32)]


class SessionSettings(ctypes.Structure):
    _fields_ = [("interval", ctypes.c_double), ("control_volts", ctypes.c_double * CHANNELS),
                ("range", ctypes.c_int * CHANNELS), ("led", ctypes.c_int * CHANNELS), ("point_limit", ctypes.c_int),
                ("time_limit", ctypes.c_double), ("journal", ctypes.c_int)]


class Point(ctypes.Structure):
    _fields_ = [("index", ctypes.c_int), ("time", ctypes.c_double), ("values", ctypes.c_double * CHANNELS),
                ("present", ctypes.c_int * CHANNELS)]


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
                ("range_count", ctypes.c_int), ("ranges", (ctypes.c_int * 2) * 32)]


def load():
    lib = ctypes.CDLL(os.environ["ZOR_LIBRARY"])
    lib.zor_status_name.restype = ctypes.c_char_p
    lib.zor_version_text.restype = ctypes.c_char_p
    return lib


class SmokeTest(unittest.TestCase):
    lib = None

    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def ok(self, status):
        if status != 0:
            message = ctypes.create_string_buffer(512)
            self.lib.zor_last_error_message(message, ctypes.c_size_t(512))
            self.fail("%s: %s" % (self.lib.zor_status_name(status).decode(), message.value.decode()))

    def test_reads_one_point_of_the_simulated_bench(self):
        lib = self.lib
        self.assertRegex(lib.zor_version_text().decode(), r"^\d+\.\d+\.\d+$")
        bench = ctypes.c_void_p()
        self.ok(lib.zor_bench_open(1, None, ctypes.byref(bench)))
        try:
            info = ChannelInfo()
            self.ok(lib.zor_bench_channel(bench, 0, ctypes.byref(info)))
            self.assertEqual(info.kind, 1)
            self.assertEqual(info.name, b"ZOR-M100")
            value = ctypes.c_double(-1.0)
            self.ok(lib.zor_bench_read(bench, 0, ctypes.byref(value)))
            self.assertGreater(value.value, 0.5)
            self.assertLess(value.value, 20.0)

            settings = SessionSettings()
            self.ok(lib.zor_session_settings_init(ctypes.byref(settings)))
            settings.interval = 0.1
            settings.point_limit = 1
            settings.journal = 0
            session = ctypes.c_void_p()
            self.ok(lib.zor_session_start(bench, ctypes.byref(settings), ctypes.byref(session)))
            try:
                point = Point()
                self.ok(lib.zor_session_next_point(session, ctypes.c_double(5.0), ctypes.byref(point)))
                self.assertEqual(point.index, 0)
                self.assertEqual(list(point.present), [1] * CHANNELS)
                self.assertTrue(all(v > 0.0 for v in point.values))
            finally:
                self.ok(lib.zor_session_release(session))
        finally:
            self.ok(lib.zor_bench_close(bench))

    def test_journal_says_what_zor_cli_says_and_recovers_nan_for_missing_points(self):
        lib = self.lib
        with tempfile.TemporaryDirectory() as folder:
            env = dict(os.environ, XDG_STATE_HOME=folder, XDG_CONFIG_HOME=folder)
            subprocess.run([os.environ["ZOR_CLI"], "measure", "--simulate", "--interval", "0.1", "--points", "6",
                            "-o", os.path.join(folder, "run.csv")], env=env, check=True)
            path = os.path.join(folder, "Zor", "journal.sqlite3")
            with sqlite3.connect(path) as db:
                db.execute("DELETE FROM point WHERE idx IN (2, 3)")
            db.close()
            listed = [json.loads(line) for line in subprocess.run(
                [os.environ["ZOR_CLI"], "runs", "--json"], env=env, capture_output=True, text=True).stdout.splitlines()]
            self.assertEqual(len(listed), 1)

            journal = ctypes.c_void_p()
            self.ok(lib.zor_journal_open(path.encode(), ctypes.byref(journal)))
            try:
                runs = (RunInfo * 4)()
                count = ctypes.c_size_t()
                self.ok(lib.zor_journal_runs(journal, runs, ctypes.c_size_t(4), ctypes.byref(count)))
                self.assertEqual(count.value, 1)
                run, cli = runs[0], listed[0]
                self.assertEqual(run.id, cli["run"])
                self.assertEqual(run.started.decode(), cli["started"])
                self.assertEqual(run.interval, cli["interval"])
                self.assertEqual(run.points, cli["points"])
                self.assertEqual(run.end.decode(), cli["end"])
                self.assertEqual(bool(run.kept), cli["kept"])
                self.assertEqual(bool(run.simulated), cli["simulated"])
                self.assertEqual(run.missing, cli["missing"])
                self.assertEqual(bool(run.damaged), cli["damaged"])
                self.assertEqual(run.missing, 2)

                stride = 16
                settings = RecordSettings()
                values = (ctypes.c_double * (CHANNELS * stride))()
                times = (ctypes.c_double * (CHANNELS * stride))()
                gaps = RunGaps()
                self.ok(lib.zor_journal_recover(journal, ctypes.c_longlong(run.id), ctypes.byref(settings), values,
                                                times, ctypes.c_size_t(stride), ctypes.byref(gaps)))
                self.assertEqual(settings.count, 6)
                self.assertEqual(gaps.missing_points, 2)
                self.assertEqual(gaps.range_count, 1)
                self.assertEqual(list(gaps.ranges[0]), [2, 3])
                for i in range(6):
                    self.assertEqual(math.isnan(values[i]), i in (2, 3), i)
                    self.assertEqual(math.isnan(times[i]), i in (2, 3), i)
            finally:
                self.ok(lib.zor_journal_close(journal))


if __name__ == "__main__":
    sys.exit(unittest.main())
