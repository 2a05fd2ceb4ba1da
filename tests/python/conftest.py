# conftest.py: what the tests of the package mastertest share: the
# command-line tool of the same build, run on its default simulated bench,
# and a thread that counts while a call runs (is the GIL released?).
import json
import os
import subprocess
import threading

import pytest


@pytest.fixture
def tool(tmp_path):
    """Runs `mastertest-cli --json run` on a script of `lines`; gives the
    JSON object of each command, in order (the run's own summary left out)."""
    cli = os.environ["MASTERTEST_CLI"]

    def run(*lines):
        script = tmp_path / "script.txt"
        script.write_text("".join(line + "\n" for line in lines))
        env = dict(os.environ, MASTERTEST_BENCH="")
        env.pop("MASTERTEST_TRACE", None)
        done = subprocess.run([cli, "--json", "run", str(script)], env=env, capture_output=True, text=True,
                              timeout=60)
        assert done.returncode == 0, done.stderr
        objects = [json.loads(line) for line in done.stdout.splitlines()]
        assert objects[-1]["command"] == "run", done.stdout
        return objects[:-1]

    return run


def counted_while(action):
    """How far another Python thread counts while `action()` runs: far only
    when the call releases the GIL."""
    stop = threading.Event()
    counted = []

    def count():
        n = 0
        while not stop.is_set():
            n += 1
        counted.append(n)

    counter = threading.Thread(target=count)
    counter.start()
    try:
        action()
    finally:
        stop.set()
        counter.join()
    return counted[0]


def words_of(objects):
    """The "words" of the tool's JSON objects, as ints."""
    return [int(word, 16) for word in objects["words"]]


@pytest.fixture
def tool_on():
    """Runs `mastertest-cli --json ARGS` on the bench `value`; gives its exit
    status and the JSON object it printed on standard output."""
    cli = os.environ["MASTERTEST_CLI"]

    def run(value, *args):
        env = dict(os.environ, MASTERTEST_BENCH=value)
        env.pop("MASTERTEST_TRACE", None)
        done = subprocess.run([cli, "--json", *args], env=env, capture_output=True, text=True, timeout=60)
        return done.returncode, json.loads(done.stdout.splitlines()[0])

    return run
