# test_plugin.py: the pytest plugin as a user runs it: pytest finds it by
# its entry point, the worked file of docs/python.md passes and writes
# JUnit XML, a wrong expectation fails with a readable message, and the
# option and the marker choose the bench.
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pytest

HERE = Path(__file__).parent
WORKED = Path(os.environ["MASTERTEST_SOURCE_DIR"]) / "docs" / "examples" / "test_bench.py"


def pytest_run(tmp_path, test_file, *options, name=None):
    """Runs pytest in a fresh folder on a copy of `test_file`; gives the
    finished process and the JUnit XML report's root."""
    copy = tmp_path / (name or test_file.name)
    shutil.copy(test_file, copy)
    report = tmp_path / "report.xml"
    env = dict(os.environ)
    env.pop("PYTEST_ADDOPTS", None)
    done = subprocess.run(
        [sys.executable, "-m", "pytest", "-p", "no:cacheprovider", f"--junitxml={report}", *options, copy.name],
        cwd=tmp_path, env=env, capture_output=True, text=True, timeout=120)
    root = ElementTree.parse(report).getroot() if report.exists() else None
    return done, root


def suite_counts(root):
    suite = root if root.tag == "testsuite" else root.find("testsuite")
    return {key: int(suite.get(key)) for key in ("tests", "failures", "errors", "skipped")}


def test_the_worked_file_passes_and_writes_junit_xml(tmp_path):
    done, root = pytest_run(tmp_path, WORKED)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "plugins: mastertest-pytest" in done.stdout
    assert suite_counts(root) == {"tests": 6, "failures": 0, "errors": 0, "skipped": 0}
    names = {case.get("name") for case in root.iter("testcase")}
    assert "test_eeprom_keeps_what_was_written" in names


def test_a_wrong_expectation_fails_with_what_the_bench_gave(tmp_path):
    done, root = pytest_run(tmp_path, HERE / "failing" / "wrong_expectation.py",
                            name="test_wrong_expectation.py")
    assert done.returncode == 1, done.stdout + done.stderr
    assert "1 failed, 1 passed" in done.stdout
    assert "assert 2 == 3" in done.stdout
    # The status as the decoder reads it stands beside the number, and the
    # method by its name.
    assert "201: ACK, receiver 2 words, emitter 0 words" in done.stdout
    assert "<bound method Master.status of <mastertest.Master 1 of card 00:0a.0>>" in done.stdout
    assert "PyCapsule" not in done.stdout
    (failure,) = root.iter("failure")
    assert "assert 2 == 3" in failure.get("message")


@pytest.mark.parametrize("options, positions", [
    ((), "00:0a.0"),
    (("--mastertest-bench", "sim:1/03"), "01:03.0"),
    (("--mastertest-bench=sim:0/01,0/02",), "00:01.0 00:02.0"),
])
def test_the_option_chooses_the_bench_and_the_marker_overrides_it(tmp_path, options, positions):
    test_file = tmp_path / "source.py"
    test_file.write_text(
        "import pytest\n"
        "def test_option(mastertest_bench):\n"
        f"    assert ' '.join(c.position for c in mastertest_bench.cards) == {positions!r}\n"
        "@pytest.mark.mastertest_bench('sim:2/05')\n"
        "def test_marker(mastertest_bench):\n"
        "    assert [c.position for c in mastertest_bench.cards] == ['02:05.0']\n")
    done, root = pytest_run(tmp_path, test_file, *options, name="test_choice.py")
    assert done.returncode == 0, done.stdout + done.stderr
    assert suite_counts(root)["tests"] == 2


def test_a_malformed_bench_value_is_a_readable_error(tmp_path):
    done, root = pytest_run(tmp_path, WORKED, "--mastertest-bench", "sim:zz")
    assert done.returncode == 1
    assert 'ValueError: MASTERTEST_BENCH value "sim:zz"' in done.stdout
    # Every test of the option's bench errs at its fixture; the one marked
    # with its own bench runs.
    assert suite_counts(root) == {"tests": 6, "failures": 0, "errors": 5, "skipped": 0}
