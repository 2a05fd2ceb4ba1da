# conftest.py: what the tests of jtag-server share: the server of the same
# build on a simulated chain, at a free port, and what it said on stderr.
import os
import re
import signal
import subprocess
import time

import pytest


class Server:
    def __init__(self, chain, args, tmp_path):
        bench = "sim:0/0a" + "".join(f"+m1:jtag={tap}" for tap in chain)
        env = dict(os.environ, MASTERTEST_BENCH=bench)
        env.pop("MASTERTEST_TRACE", None)
        self.err_path = tmp_path / f"server{id(self)}.err"
        self.err_file = open(self.err_path, "w")
        self.process = subprocess.Popen([os.environ["MASTERTEST_CLI"], "jtag-server", *args], env=env,
                                        stdout=subprocess.PIPE, stderr=self.err_file, text=True)
        line = self.process.stdout.readline()
        found = re.match(r"listening on (.*):(\d+)$", line.strip())
        assert found, f"the server said {line!r}; stderr: {self.stderr()}"
        self.port = int(found.group(2))

    def stderr(self):
        return self.err_path.read_text()

    def wait_for(self, text, seconds=10):
        """Waits until stderr holds `text`; gives stderr."""
        until = time.monotonic() + seconds
        while text not in self.stderr():
            assert time.monotonic() < until, f"no {text!r} on stderr: {self.stderr()}"
            time.sleep(0.02)
        return self.stderr()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            assert self.process.wait(timeout=20) == 0, self.stderr()
        self.err_file.close()


@pytest.fixture
def server(tmp_path):
    """Starts `mastertest-cli jtag-server ARGS --port 0` on master 1 of a
    card whose chain is `chain` (IDCODE/IRLEN, nearest TDO first); each
    server is stopped with SIGTERM at the end and must end with 0."""
    started = []

    def start(*args, chain=("0362D093/6", "4BA00477/4")):
        started.append(Server(chain, [*args, "--port", "0"], tmp_path))
        return started[-1]

    yield start
    for one in started:
        one.stop()
