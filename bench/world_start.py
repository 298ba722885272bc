#!/usr/bin/env python3
"""Start and stop of the default world: wall time of `world run -- true`, median of N runs.

Usage: bench/world_start.py [RUNS] [--settings FILE]   (root; needs network namespaces)
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
# `world run`'s exit code where no world can be made.
CANNOT_RUN_HERE = 77


def main():
    p = argparse.ArgumentParser()
    p.add_argument("runs", type=int, nargs="?", default=5)
    p.add_argument("--settings", default=os.path.join(REPO, "build", "generated",
                                                      "world-settings.json"))
    args = p.parse_args()
    cmd = [os.path.join(REPO, "tools", "world", "world"), "run", "--settings", args.settings,
           "--", "true"]
    times = []
    for _ in range(args.runs):
        start = time.monotonic()
        rc = subprocess.run(cmd).returncode
        times.append(time.monotonic() - start)
        if rc == CANNOT_RUN_HERE:
            return rc  # no world can be made here; `world run` said why
        if rc != 0:
            print(f"world run failed with {rc}", file=sys.stderr)
            return 1
    print(f"world start+stop (default world): median {statistics.median(times) * 1000:.0f} ms, "
          f"min {min(times) * 1000:.0f} ms, max {max(times) * 1000:.0f} ms over {len(times)} runs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
