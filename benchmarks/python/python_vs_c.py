#!/usr/bin/python3
# python_vs_c.py: one status read and one FIFO write from Python against the
# same calls from C++, side by side in one run, with the load average.
"""Times Master.status() and Master.write() of the package mastertest on
master 1 of the simulated card against ops::ReadStatus and ops::WriteFrame
from C++ (python_c_calls), in alternating rounds of the same number of
calls; prints the median of the rounds for each and the ratio.

    /usr/bin/python3 benchmarks/python/python_vs_c.py [BUILD_DIR] [--rounds N] [--calls N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def load_average():
    with open("/proc/loadavg") as file:
        return " ".join(file.read().split()[:3])


def python_round(master, frame, calls):
    start = time.perf_counter_ns()
    for _ in range(calls):
        master.status()
    read = (time.perf_counter_ns() - start) / calls
    start = time.perf_counter_ns()
    for _ in range(calls):
        master.write(frame)
    write = (time.perf_counter_ns() - start) / calls
    return read, write


def c_round(program, calls):
    env = dict(os.environ, MASTERTEST_BENCH="")
    env.pop("MASTERTEST_TRACE", None)
    out = subprocess.run([program, "1", str(calls)], env=env, check=True, capture_output=True, text=True).stdout
    read, write = out.split()
    return float(read), float(write)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build", help="the build tree (default build)")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--calls", type=int, default=100000)
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import mastertest
    from mastertest import frames

    program = os.path.join(args.build, "benchmarks", "python", "python_c_calls")
    bench = mastertest.Bench("")
    master = bench.cards[0].master(1)
    frame = frames.i2c([0xA0, 0x00, 0x12, 0x34])  # the 12-word start-up frame
    print(f"load average at the start: {load_average()}")
    results = {"Python": [], "C++": []}
    for _ in range(args.rounds):
        results["C++"].append(c_round(program, args.calls))
        results["Python"].append(python_round(master, frame, args.calls))
    print(f"load average at the end: {load_average()}")
    print(f"{args.rounds} rounds of {args.calls} calls each, medians:")
    print("| call | C++ (ops/) | Python (mastertest) | Python / C++ |")
    print("|---|---|---|---|")
    for index, name in enumerate(["status read (VizuvaduridStatusRead)",
                                  "12-word FIFO write (VizuvaduridEmitterFIFOWrite)"]):
        c = statistics.median(r[index] for r in results["C++"])
        py = statistics.median(r[index] for r in results["Python"])
        print(f"| {name} | {c:.0f} ns | {py:.0f} ns | {py / c:.1f}x |")


if __name__ == "__main__":
    main()
