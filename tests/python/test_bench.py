"""The bench from Python: its outputs, measurements, Ctrl+C, and other threads running while devices answer."""
from __future__ import annotations

import json
import math
import os
import signal
import subprocess
import sys
import time
from pathlib import Path
from typing import Any, Callable, Dict

import numpy as np
import pytest

import zor
from conftest import DATA

MU = "\u00b5"


def test_outputs_show_their_devices_and_take_the_forms_controls(bench: zor.Bench) -> None:
    assert [c.output for c in bench.modules] == [1, 2] and [c.output for c in bench.ports] == [5, 6]
    first = bench.output(1)
    assert (first.kind, first.serial, first.texts["name"]) == ("module", "PY0000001", "ZOR-PY-0")
    assert bench.output(3).kind == "empty" and not bench.output(3).present
    assert bench.output(5).texts["serial"] == "KB-PY-0"
    first.control_voltage = 0.9
    assert first.control_voltage == pytest.approx(0.9)
    first.led = True
    assert first.led
    bench.output(5).range = "x100"
    assert bench.output(5).range == "x100"
    time.sleep(0.3)  # the board queues a record every 100 ms on its own clock
    assert bench.output(5).read() == pytest.approx(2.5, abs=0.2)
    assert "PY0000001" in first.info_text
    first.control_voltage = 0.8
    bench.output(5).range = "x1"


def test_a_measurement_gives_its_points_live_and_as_arrays(bench: zor.Bench) -> None:
    with bench.measure(interval=0.1, points=6, voltages={1: 0.8}, journal=False) as run:
        indexes = [sample.index for sample in run]
    assert indexes == list(range(6))
    assert run.end == "limit" and len(run) == 6
    assert run.values.shape == (8, 6)
    assert run.times == pytest.approx([0.1 * i for i in range(6)])
    assert run.present == (True, True, False, False, True, True, False, False)
    assert (run.values[[2, 3, 6, 7]] == 0).all() and (run.values[[0, 1, 4, 5]] > 0).all()
    table = run.to_pandas()
    assert list(table.columns) == ["time [s]"] + [f"output {n} [{MU}A]" for n in (1, 2, 5, 6)]
    assert table[f"output 2 [{MU}A]"].to_numpy().tobytes() == run.values[1].tobytes()


def test_the_modules_current_rises_with_the_control_voltage(bench: zor.Bench) -> None:
    means = [bench.measure(interval=0.1, points=3, voltages=v, journal=False).wait().values[0].mean()
             for v in (0.6, 0.8, 1.0)]
    assert means[0] < means[1] < means[2]


def test_a_journaled_run_is_listed_with_its_points(bench: zor.Bench) -> None:
    run = bench.measure(interval=0.1, points=4).wait()
    listed = zor.runs()[-1]
    assert (listed.points, listed.end, listed.present) == (4, "stop", run.present)
    assert zor.recover(listed.id).values.tobytes() == run.values.tobytes()


BAD_INPUTS: Dict[str, Any] = {
    "output 0": (lambda b: b.output(0), ValueError),
    "output as text": (lambda b: b.output("1"), ValueError),
    "voltage above 1.0 V": (lambda b: setattr(b.output(1), "control_voltage", 1.2), ValueError),
    "voltage NaN": (lambda b: setattr(b.output(1), "control_voltage", math.nan), ValueError),
    "voltage as text": (lambda b: setattr(b.output(1), "control_voltage", "0.9"), TypeError),
    "voltage of a board": (lambda b: setattr(b.output(5), "control_voltage", 0.9), zor.ZorError),
    "voltage of an empty output": (lambda b: setattr(b.output(3), "control_voltage", 0.9), zor.DeviceError),
    "unknown range": (lambda b: setattr(b.output(5), "range", "x3"), ValueError),
    "led as text": (lambda b: setattr(b.output(1), "led", "on"), TypeError),
    "interval too short": (lambda b: b.measure(interval=0.05, points=1), ValueError),
    "interval as text": (lambda b: b.measure(interval="1"), TypeError),
    "no points": (lambda b: b.measure(points=0), ValueError),
    "points not whole": (lambda b: b.measure(points=1.5), TypeError),
    "duration negative": (lambda b: b.measure(duration=-1.0), ValueError),
    "voltage for a board output": (lambda b: b.measure(points=1, voltages={5: 0.8}), ValueError),
    "voltage out of range in a run": (lambda b: b.measure(points=1, voltages={1: 0.3}), ValueError),
    "range for a module output": (lambda b: b.measure(points=1, ranges={1: "x10"}), ValueError),
    "led of output 9": (lambda b: b.measure(points=1, leds={9: True}), ValueError),
    "setting for an empty output": (lambda b: b.measure(points=1, voltages={3: 0.8}), zor.DeviceError),
    "run id as text": (lambda b: zor.recover("1"), TypeError),
    "no such run": (lambda b: zor.recover(123456), zor.JournalError),
    "missing record file": (lambda b: zor.load("no-such-record.kelzord"), FileNotFoundError),
    "values of 7 outputs": (lambda b: zor.Record(np.zeros((7, 3))), ValueError),
    "second bench file": (lambda b: zor.Bench(simulate=DATA / "hanging_module_bench.txt"), zor.ZorError),
    "missing bench file": (lambda b: zor.Bench(simulate="no-such-bench.txt"), FileNotFoundError),
}


@pytest.mark.parametrize("case", BAD_INPUTS)
def test_bad_input_is_a_clear_exception_and_changes_nothing(bench: zor.Bench, case: str) -> None:
    action, kind = BAD_INPUTS[case]
    before = (bench.output(1).control_voltage, bench.output(1).led, bench.output(5).range)
    with pytest.raises(kind) as raised:
        action(bench)
    message = str(raised.value)
    assert len(message) > 20, message
    if isinstance(raised.value, zor.ZorError):
        assert raised.value.status < 0 and raised.value.text in message
    assert (bench.output(1).control_voltage, bench.output(1).led, bench.output(5).range) == before
    assert len(bench.measure(interval=0.1, points=1, journal=False).wait()) == 1


def run_script(body: str, *arguments: str, **options: Any) -> subprocess.Popen[str]:
    return subprocess.Popen([sys.executable, "-c", body, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, **options)


HEARTBEAT = """
import json, sys, threading, time
import zor
beats = [0]
def beat():
    while True:
        beats[0] += 1
        time.sleep(0.01)
threading.Thread(target=beat, daemon=True).start()
def during(what):
    start = beats[0]
    began = time.monotonic()
    try:
        what()
        outcome = "ok"
    except zor.ZorError as error:
        outcome = error.name
    return {"beats": beats[0] - start, "seconds": time.monotonic() - began, "outcome": outcome}
"""


def test_other_threads_run_while_a_device_hangs_and_while_a_run_waits() -> None:
    body = HEARTBEAT + """
with zor.Bench(simulate=sys.argv[1]) as bench:
    time.sleep(0.8)
    module = bench.output(1)
    report = {"read": during(module.read),
              "run": during(lambda: bench.measure(interval=0.1, points=10, journal=False).wait())}
print(json.dumps(report))
"""
    done = run_script(body, str(DATA / "hanging_module_bench.txt"))
    out, err = done.communicate(timeout=120)
    assert done.returncode == 0, err
    report = json.loads(out)
    # A hung module's read waits out its one-second time-out; a thread that held the lock for it would
    # leave the heartbeat a handful of beats.
    assert report["read"]["seconds"] >= 0.9
    for what in ("read", "run"):
        assert report[what]["beats"] >= 0.5 * report[what]["seconds"] / 0.01, report


def test_ctrl_c_ends_the_run_as_in_zor_cli_and_keeps_its_points(tmp_path: Path) -> None:
    body = """
import json, sys
import zor
with zor.Bench(simulate=True) as bench:
    run = bench.measure(interval=0.1)
    try:
        for sample in run:
            if sample.index == 3:
                print("measuring", flush=True)
    except KeyboardInterrupt:
        print(json.dumps({"points": len(run), "end": run.end, "interrupted": run.interrupted}), flush=True)
        raise
"""
    environment = dict(os.environ, XDG_STATE_HOME=str(tmp_path / "state"))
    process = run_script(body, env=environment)
    assert process.stdout is not None
    assert process.stdout.readline().strip() == "measuring"
    time.sleep(0.3)
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=30)
    assert process.returncode != 0 and "KeyboardInterrupt" in err
    kept = json.loads(out)
    assert kept["end"] == "stopped" and kept["interrupted"] and kept["points"] >= 4
    os.environ["XDG_STATE_HOME"] = str(tmp_path / "state")
    try:
        run = zor.runs()[-1]
    finally:
        del os.environ["XDG_STATE_HOME"]
    assert (run.end, run.points) == ("stop", kept["points"])


def test_python_m_zor_answers_its_version() -> None:
    done = subprocess.run([sys.executable, "-m", "zor", "--version"], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0 and done.stdout.strip() == f"zor {zor.__version__} (libzor {zor.library_version()})"


def test_every_public_name_says_what_it_does() -> None:
    import inspect

    undocumented = []
    for name in zor.__all__:
        item = getattr(zor, name)
        if inspect.isclass(item) or inspect.isfunction(item):
            if not inspect.getdoc(item):
                undocumented.append(name)
            for member, value in vars(item).items() if inspect.isclass(item) else []:
                if not member.startswith("_") and (inspect.isfunction(value) or isinstance(value, property)):
                    if not inspect.getdoc(value):
                        undocumented.append(f"{name}.{member}")
    assert undocumented == []
