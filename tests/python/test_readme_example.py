"""The README's gain-curve example is python/examples/gain_curve.py, and it runs: its curve rises with the
control voltage and it saves its plot."""
from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
EXAMPLE = TOP / "python" / "examples" / "gain_curve.py"
MARKER = "<!-- Python gain-curve example: python/examples/gain_curve.py, which the tests run -->"


def test_the_readme_shows_the_example_file_as_it_is() -> None:
    readme = (TOP / "README.md").read_text(encoding="utf-8")
    block = readme.split(MARKER, 1)[1].split("```python\n", 1)[1].split("```\n", 1)[0]
    assert block == EXAMPLE.read_text(encoding="utf-8")


def test_the_example_draws_a_gain_curve_that_rises_with_the_voltage(tmp_path: Path) -> None:
    check = f"""
import runpy
names = runpy.run_path({str(EXAMPLE)!r})
table = names["table"]
steps = table.diff().dropna()
assert list(table.index) == [0.5, 0.6, 0.7, 0.8, 0.9, 1.0], table.index
assert (steps >= 0).all().all() and (steps.iloc[:, 0] > 0).all(), table
assert (table.iloc[-1] > 10 * table.iloc[0]).all(), table
"""
    done = subprocess.run([sys.executable, "-c", check], cwd=tmp_path, capture_output=True, text=True, timeout=300,
                          env=dict(os.environ, MPLCONFIGDIR=str(tmp_path / "mpl")))
    assert done.returncode == 0, done.stderr
    assert "control voltage [V]" in done.stdout
    assert (tmp_path / "gain_curve.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
