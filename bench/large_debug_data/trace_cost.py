#!/usr/bin/env python3
"""The cost of a first stack trace in a program with much debug data, against addr2line.

    trace_cost.py PROBE [--wine] [--runs N] [--depth N]

Runs the probe (trace_probe.cpp) quietly and with a trace, and addr2line -i on the very
addresses the trace showed, RUNS times each, alternating, and prints the medians:

- time: the probe's first trace (measured inside the process) against addr2line's whole run
  on the same file and addresses, a ratio at most 1 meets the target;
- memory: the trace run's peak resident size against the quiet run's, at most 2 meets it.

With --wine the probe is a Windows build run under Wine, and the MinGW-w64 addr2line reads
it. Every figure is a wall time or a peak size: run it on an otherwise idle machine.
"""

from __future__ import annotations

import argparse
import os
import statistics
import subprocess
import sys
import time


def run(command: list[str]) -> tuple[str, float, float]:
    """Standard output, wall seconds and peak resident megabytes of one child."""
    env = dict(os.environ, WINEDEBUG="-all")
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             stdin=subprocess.DEVNULL, env=env, text=True)
    output = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{' '.join(command[:3])} ... ended with status {child.returncode}")
    return output, wall, usage.ru_maxrss / 1024.0


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("probe")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--depth", type=int, default=12)
    options = parser.parse_args()
    launcher = ["wine"] if options.wine else []
    addr2line = "x86_64-w64-mingw32-addr2line" if options.wine else "addr2line"
    probe = launcher + [options.probe]

    trace_ms, ours_mb, quiet_mb, tool_ms, positions = [], [], [], [], 0
    for _ in range(options.runs):
        _, _, quiet = run(probe + ["quiet", str(options.depth)])
        quiet_mb.append(quiet)
        output, _, peak = run(probe + ["trace", str(options.depth)])
        ours_mb.append(peak)
        fields = dict(line.split(" ", 1) for line in output.splitlines() if " " in line)
        trace_ms.append(int(fields["first_trace_us"]) / 1000.0)
        positions = int(fields["positions"])
        addresses = [line.split()[1] for line in output.splitlines()
                     if line.startswith("address ")]
        tool_output, tool_wall, _ = run([addr2line, "-i", "-f", "-C", "-e", options.probe]
                                        + addresses)
        tool_ms.append(tool_wall * 1000.0)
        if "??" in tool_output.split("\n")[0]:
            sys.exit("addr2line does not know the first address: the probe was not loaded "
                     "at its linked address")

    name = os.path.basename(options.probe)
    ours, tool = statistics.median(trace_ms), statistics.median(tool_ms)
    peak, quiet = statistics.median(ours_mb), statistics.median(quiet_mb)
    side = "under Wine" if options.wine else "native"
    print(f"{name} ({side}), {len(addresses)} addresses, {positions} frames with a position:")
    print(f"  first trace {ours:8.1f} ms   {addr2line} -i {tool:8.1f} ms   "
          f"ratio {ours / tool:5.2f}  (target <= 1: {'met' if ours <= tool else 'NOT met'})")
    print(f"  peak memory {peak:8.1f} MB   quiet run {quiet:8.1f} MB   "
          f"ratio {peak / quiet:5.2f}  (target <= 2: {'met' if peak <= 2 * quiet else 'NOT met'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
