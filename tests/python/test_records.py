"""Records and runs read through the package equal what zor-cli writes, bit for bit."""
from __future__ import annotations

import sqlite3
from pathlib import Path

import numpy as np
import pytest

import zor
from conftest import BENCH_FILE, zor_cli


@pytest.fixture(scope="module")
def measured(tmp_path_factory: pytest.TempPathFactory) -> Path:
    """A record file and a CSV that zor-cli measured: 12 points of two modules and two boards."""
    folder = tmp_path_factory.mktemp("measured")
    zor_cli("measure", "--simulate", str(BENCH_FILE), "--interval", "0.1", "--points", "12", "--no-journal",
            "--voltage", "1=0.9", "-o", str(folder / "run.kelzord"))
    return folder / "run.kelzord"


def test_a_record_of_zor_cli_reads_back_bit_for_bit_and_saves_the_same_bytes(measured: Path, tmp_path: Path) -> None:
    record = zor.load(measured)
    raw = measured.read_bytes()
    assert record.values.shape == (8, 12)
    assert record.values.tobytes() == raw[92:]
    header = np.frombuffer(raw[:88], dtype="<f8")
    assert (record.interval, record.upper, record.lower) == tuple(header[:3])
    assert record.control_volts.tobytes() == header[3:].tobytes()
    assert record.control_volts[0] == pytest.approx(0.9)
    assert record.times.tobytes() == zor.Record(record.values, interval=record.interval).times.tobytes()
    assert record.times[:3] == pytest.approx([0.0, 0.1, 0.2])

    record.values[0, 0] = -1.0  # the loaded array is the caller's: the file keeps its bytes
    assert measured.read_bytes() == raw
    record.values[0, 0] = np.frombuffer(raw[92:100], dtype="<f8")[0]
    record.save(tmp_path / "again.kelzord")
    assert (tmp_path / "again.kelzord").read_bytes() == raw


def test_the_csv_export_has_the_bytes_of_zor_cli_export(measured: Path, tmp_path: Path) -> None:
    record = zor.load(measured)
    zor_cli("export", str(measured), "-o", str(tmp_path / "cli.csv"))
    record.to_csv(tmp_path / "py.csv")
    assert (tmp_path / "py.csv").read_bytes() == (tmp_path / "cli.csv").read_bytes()
    record.to_csv(tmp_path / "header.csv", header=True, lf=True)
    assert (tmp_path / "header.csv").read_text(encoding="utf-8").startswith("time 1 [s],output 1 [\u00b5A],")


def test_to_pandas_names_its_columns_as_the_csv_header(measured: Path) -> None:
    table = zor.load(measured).to_pandas()
    assert list(table.columns) == ["time [s]"] + [f"output {n} [\u00b5A]" for n in range(1, 9)]
    assert table["output 5 [\u00b5A]"].to_numpy().tobytes() == zor.load(measured).values[4].tobytes()


def journaled_run(points: int) -> zor.Run:
    zor_cli("measure", "--simulate", str(BENCH_FILE), "--interval", "0.1", "--points", str(points), "-o", "-")
    return zor.runs()[-1]


def test_a_recovered_run_equals_zor_cli_recover_with_nan_where_points_are_missing(own_journal: Path,
                                                                                   tmp_path: Path) -> None:
    run = journaled_run(15)
    assert (run.points, run.end, run.simulated) == (15, "stop", True)
    with sqlite3.connect(own_journal) as database:
        database.execute("DELETE FROM point WHERE run = ? AND idx IN (4, 5)", (run.id,))
    recovered = zor.recover(run.id)
    zor_cli("recover", str(run.id), "-o", str(tmp_path / "cli.kelzord"), status=4)  # 4: points missing
    from_cli = zor.load(tmp_path / "cli.kelzord")
    assert recovered.values.tobytes() == from_cli.values.tobytes()
    assert recovered.control_volts.tobytes() == from_cli.control_volts.tobytes()
    assert np.isnan(recovered.values[0, 4:6]).all() and np.isnan(recovered.times[4:6]).all()
    assert (recovered.gaps.missing_points, recovered.gaps.ranges) == (2, ((4, 5),))
    assert recovered.present == (True, True, False, False, True, True, False, False)


def test_missing_and_cut_files_are_refused_with_their_kind(tmp_path: Path, measured: Path) -> None:
    with pytest.raises(FileNotFoundError):
        zor.load(tmp_path / "none.kelzord")
    cut = tmp_path / "cut.kelzord"
    cut.write_bytes(measured.read_bytes()[:-8])
    with pytest.raises(zor.RecordFileError) as refused:
        zor.load(cut)
    assert isinstance(refused.value, ValueError) and refused.value.status < 0
    with pytest.raises(zor.JournalError):
        zor.runs(tmp_path / "no-journal.sqlite3")
