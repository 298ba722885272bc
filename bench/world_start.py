#!/usr/bin/env python3
"""Start and stop of a world, and the app in it from launch to every server pinged.

Usage: bench/world_start.py [RUNS] [--settings FILE] [--servers N ...] [--velquor PROGRAM]
(root; needs network namespaces)

Without --servers: the default world, wall time of `world run -- true`, median of RUNS runs.
With --servers N: a world of N VPN servers (the default world's resolvers and service; each
server answers echoes after 1 ms), and for each N, in alternated runs:
  - start+stop: `world run -- true`;
  - ready: from `world run` to the command running inside (the world's own start);
  - pinged: from the app's exec on a fresh device (consent accepted, no ad delays) to its line for
    each server, printed once all are pinged and graded; the bench checks there are N of them.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
WORLD = os.path.join(REPO, "tools", "world", "world")
# `world run`'s exit code where no world can be made.
CANNOT_RUN_HERE = 77

# Inside the world: starts the app and prints the seconds from its exec to the last server's line.
PINGED = r"""
import subprocess, sys, time
velquor, device, script, servers = sys.argv[1:5]
start = time.monotonic()
p = subprocess.Popen([velquor, "--data-dir", device, "--network", "up", "--ad-delay", "0",
                      "--ad-init-delay", "0", "--script", script], stdout=subprocess.PIPE,
                     stderr=subprocess.DEVNULL, text=True)
seen = 0
for line in p.stdout:
    if line.startswith("[Velquor]: Server ") and " config sha256 " in line:
        seen += 1
        if seen == int(servers):
            print(time.monotonic() - start, flush=True)
p.wait()
print(f"graded {seen}", flush=True)
"""

SCRIPT = """wait-for acceptButton 10
tap acceptButton
wait-for closeButton 10
tap closeButton
wait-for startButton 10
wait-text 600 config sha256
quit
"""


def scale_world(servers):
    with open(os.path.join(REPO, "tools", "world", "default.json")) as f:
        world = json.load(f)
    world["comment"] = f"The default world with {servers} servers."
    world["servers"] = [{"country": "USA" if i == 0 else f"Country {i}", "is_free": True,
                         "address": f"10.{64 + i // 62500}.{i // 250 % 250}.{i % 250 + 1}",
                         "echo_ms": 1} for i in range(servers)]
    return world


def timed(cmd, **kw):
    start = time.monotonic()
    r = subprocess.run(cmd, **kw)
    return time.monotonic() - start, r


def ms(values):
    return (f"median {statistics.median(values) * 1000:.0f} ms, min {min(values) * 1000:.0f} ms, "
            f"max {max(values) * 1000:.0f} ms")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("runs", type=int, nargs="?", default=5)
    p.add_argument("--settings", default=os.path.join(REPO, "build", "generated",
                                                      "world-settings.json"))
    p.add_argument("--servers", type=int, nargs="+")
    p.add_argument("--velquor", default=os.path.join(REPO, "build", "Velquor", "velquor"))
    args = p.parse_args()
    if not args.servers:
        times = []
        for _ in range(args.runs):
            seconds, r = timed([WORLD, "run", "--settings", args.settings, "--", "true"])
            times.append(seconds)
            if r.returncode == CANNOT_RUN_HERE:
                return r.returncode  # no world can be made here; `world run` said why
            if r.returncode != 0:
                print(f"world run failed with {r.returncode}", file=sys.stderr)
                return 1
        print(f"world start+stop (default world): {ms(times)} over {len(times)} runs")
        return 0

    with tempfile.TemporaryDirectory(prefix="velquor-world-scale-") as scratch:
        script = os.path.join(scratch, "pinged.txt")
        with open(script, "w") as f:
            f.write(SCRIPT)
        files = {}
        for n in args.servers:
            files[n] = os.path.join(scratch, f"world-{n}.json")
            with open(files[n], "w") as f:
                json.dump(scale_world(n), f)
        figures = {n: {"start+stop": [], "ready": [], "pinged": []} for n in args.servers}
        for run in range(args.runs):
            # Alternated: each size in turn, in the other order every second run.
            for n in (args.servers if run % 2 == 0 else reversed(args.servers)):
                world = [WORLD, "run", "--world", files[n], "--settings", args.settings, "--"]
                seconds, r = timed(world + ["true"])
                if r.returncode == CANNOT_RUN_HERE:
                    return r.returncode  # no world can be made here; `world run` said why
                if r.returncode != 0:
                    print(f"a world of {n} servers failed with {r.returncode}", file=sys.stderr)
                    return 1
                figures[n]["start+stop"].append(seconds)
                start = time.monotonic()
                r = subprocess.run(world + [sys.executable, "-c", "import time; print(time.monotonic())"],
                                   capture_output=True, text=True)
                figures[n]["ready"].append(float(r.stdout) - start)
                device = os.path.join(scratch, f"device-{n}-{run}")
                r = subprocess.run(world + [sys.executable, "-c", PINGED, args.velquor, device,
                                            script, str(n)], capture_output=True, text=True)
                lines = r.stdout.split()
                if r.returncode != 0 or f"graded {n}" not in r.stdout:
                    print(f"the app in a world of {n} servers did not grade them all: "
                          f"{r.stdout}{r.stderr}", file=sys.stderr)
                    return 1
                figures[n]["pinged"].append(float(lines[0]))
        for n in args.servers:
            for name, values in figures[n].items():
                print(f"{n} servers, {name}: {ms(values)} over {len(values)} runs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
