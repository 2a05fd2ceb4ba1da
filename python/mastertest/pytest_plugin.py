# pytest_plugin.py: the pytest plugin of the package mastertest: the fixture
# `mastertest_bench`, the option --mastertest-bench and the marker
# mastertest_bench(VALUE).
"""Bench tests under pytest.

Each test that asks for the fixture `mastertest_bench` gets a bench of its
own, closed when the test ends. Its MASTERTEST_BENCH value is, first found:
the test's marker @pytest.mark.mastertest_bench("sim:0/0a,1/03"), then the
option --mastertest-bench VALUE, then "" (the simulated card at 00:0a.0).
So the same tests run in CI on the simulated card and at the bench on a
real one with --mastertest-bench sysfs; a test marked with its own bench
(two cards, a fault) keeps it.
"""
import pytest

import mastertest

_DEFAULT = ""


def pytest_addoption(parser):
    group = parser.getgroup("mastertest", "mastertest bench")
    group.addoption(
        "--mastertest-bench",
        metavar="VALUE",
        default=_DEFAULT,
        help='the MASTERTEST_BENCH value of the benches the fixture mastertest_bench makes '
             '(default "": the simulated card at 00:0a.0; "sysfs": the machine\'s cards)',
    )


def pytest_configure(config):
    config.addinivalue_line(
        "markers",
        "mastertest_bench(value): the MASTERTEST_BENCH value of this test's bench, over --mastertest-bench",
    )


def pytest_report_header(config):
    return f'mastertest bench: "{config.getoption("mastertest_bench")}"'


@pytest.fixture
def mastertest_bench(request):
    """A bench of the test's own (mastertest.Bench), closed when the test ends."""
    marker = request.node.get_closest_marker("mastertest_bench")
    if marker is not None:
        if len(marker.args) != 1 or not isinstance(marker.args[0], str):
            raise pytest.UsageError("mastertest_bench takes one MASTERTEST_BENCH value, e.g. "
                                    '@pytest.mark.mastertest_bench("sim:0/0a")')
        value = marker.args[0]
    else:
        value = request.config.getoption("mastertest_bench")
    with mastertest.Bench(value) as bench:
        yield bench
