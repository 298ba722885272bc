"""Helpers for the world's tests: the tool's path, the build settings, and a world to work in."""
import json
import plistlib
import re
import os
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
TOOL = os.path.join(REPO, "tools", "world", "world")
DEFAULT_WORLD = os.path.join(REPO, "tools", "world", "default.json")
sys.path.insert(0, os.path.dirname(TOOL))
from worldlib import host  # noqa: E402
SETTINGS = os.environ.get("WORLD_SETTINGS",
                          os.path.join(REPO, "build", "generated", "world-settings.json"))


def settings():
    with open(SETTINGS) as f:
        return json.load(f)


def build_setting(name):
    """A text setting of the build, as the app's generated settings header holds it."""
    header = os.path.join(os.path.dirname(SETTINGS), "velquor", "BuildSettings.h")
    with open(header) as f:
        return re.search(name + r' = "([^"]+)"', f.read()).group(1)


def latency_query_name():
    """The name the app's latency queries ask for, as the build sets it."""
    return build_setting("kLatencyQueryName")


# How early a world's delay may come: its responders sleep on asyncio's timers, which may wake a
# little early, and the programs that measure round to whole milliseconds. Load on the machine
# only ever makes a delay longer. Between two entries of a world's log, each stamped when the
# world got to it, the app's own timer shows less exactly.
LOG_SLACK_MS = 100
WORLD_SLACK_MS = 2
# What load may add to any one delay before a test calls it wrong: generous, since a busy machine
# (or a sanitizer build) delays every step, and how close it comes belongs to the benches.
LOAD_ALLOWANCE_MS = 2000

# How long a command run in a world may take before it counts as hung: a guard, not a bound on the
# time. The app's scripts have limits of their own; under the sanitizers on a busy machine their
# sum, with the app's start, passes half a minute.
HANG_GUARD = 180


class DelayChecks:
    """A measured delay against the world's configured one: never below it (less the world's
    slack), never seconds above it."""

    def assertDelay(self, measured_ms, configured_ms, msg=None, slack_ms=WORLD_SLACK_MS):
        self.assertGreaterEqual(measured_ms, configured_ms - slack_ms, msg)
        self.assertLessEqual(measured_ms, configured_ms + LOAD_ALLOWANCE_MS, msg)


# Rows share outlet names, which `show` numbers (serverNameLabel#3).
ROW_NAME = re.compile(r'^\s+serverNameLabel(?:#\d+)? Label text="(.*)" ')
ROW_FIGURE = re.compile(
    r'^\s+pingLabel(?:#\d+)? Label text="(?:Latency: (\d+)ms|DNS Server Unavaliable: .*)"')
def result_rows(lines):
    """The speed test's rows as shown: (name, whole ms or None for unavailable). A row seen on
    both sides of a scroll counts once."""
    rows, name = [], None
    for line in lines:
        if m := ROW_NAME.match(line):
            name = m.group(1)
        elif (m := ROW_FIGURE.match(line)) and name is not None:
            row = (name, int(m.group(1)) if m.group(1) else None)
            if row not in rows:
                rows.append(row)
            name = None
    return rows


def settled(seen, path):
    """Whether the VPN statuses seen end in `path`'s last one, having passed in `path`'s order:
    a status the system held only briefly may have changed again before a reader looked."""
    tail = []
    for status in reversed(seen):
        if status not in path:
            break
        tail.insert(0, status)
    at = [path.index(s) for s in tail]
    return bool(tail) and tail[-1] == path[-1] and at == sorted(set(at))


def need_root(case):
    why = host.unavailable()
    if why:
        raise unittest.SkipTest(why)


VELQUOR = os.environ.get("VELQUOR", os.path.join(REPO, "build", "Velquor", "velquor"))
DNS_FORWARDING_PROBE = os.environ.get(
    "DNS_FORWARDING_PROBE",
    os.path.join(REPO, "build", "tests", "platform", "network_extension", "dns_forwarding_probe"))


def wait_for_stub_reload(case, world, log_before):
    """Waits until the stub has read its servers file again since its log was `log_before`."""
    deadline = time.monotonic() + 10
    while "using nameserver" not in (world.read("dnsmasq.log") or "")[len(log_before):]:
        case.assertLess(time.monotonic(), deadline, "the stub did not reload its servers")
        time.sleep(0.05)
SCRIPTS = os.path.join(HERE, "scripts")


class AppInWorldTest(DelayChecks, unittest.TestCase):
    """A test of the real `velquor` program in a fresh default world, on a fresh device."""

    def setUp(self):
        need_root(self)
        if not os.access(VELQUOR, os.X_OK):
            self.fail(f"no velquor program at {VELQUOR} (build it, or set VELQUOR)")
        self.data = tempfile.TemporaryDirectory(prefix="velquor-world-")
        self.addCleanup(self.data.cleanup)
        self.world = World(self.world_file())
        self.addCleanup(lambda: self.world.close())

    def world_file(self):
        """The world the test's device lives in; a test of another world writes it into
        `self.data`."""
        return DEFAULT_WORLD

    def velquor_run(self, script, timeout=HANG_GUARD):
        """Runs the app on the test's device with one of the scripts beside these tests."""
        return self.world.run(VELQUOR, "--data-dir", os.path.join(self.data.name, "device"),
                              "--network", "up", "--script", os.path.join(SCRIPTS, script),
                              timeout=timeout)

    def velquor_applying(self, script, timeout=HANG_GUARD):
        """Runs a script that applies a resolver; returns once the stub has taken what it set."""
        log = self.world.read("dnsmasq.log") or ""
        r = self.velquor_run(script, timeout=timeout)
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        self.assertIn("DNS forwarding: ", r["err"])
        wait_for_stub_reload(self, self.world, log)
        return r

    def lookup(self, suffix):
        """Looks up a fresh name as any program on the device does; returns which resolvers
        of the world got it."""
        name = f"probe-{uuid.uuid4().hex[:12]}.{suffix}"
        r = self.world.run("getent", "hosts", name)
        self.assertEqual(r["rc"], 0, r["err"])
        answers = self.world.layout["answers"].values()
        self.assertTrue(any(a in r["out"] for a in answers), r["out"])
        dns = self.world.run("ls", os.path.join(self.world.state, "dns"))["out"].split()
        return {f[:-len(".jsonl")] for f in dns
                if any(q["name"] == name for q in self.world.log(f[:-len(".jsonl")]))}

    def stored_defaults(self):
        """The app's standard store on the device, read with plistlib; values that are
        property lists themselves (the resolver lists) are decoded too."""
        path = os.path.join(self.data.name, "device", "app", "Library", "Preferences",
                            "com.velquor.app.plist")
        with open(path, "rb") as f:
            stored = plistlib.load(f)
        return {k: plistlib.loads(v) if isinstance(v, bytes) else v for k, v in stored.items()}


def edited_world(scratch, edit):
    """Writes the default world, as `edit` changes it in place, into `scratch`; returns the file's
    path."""
    with open(DEFAULT_WORLD) as f:
        layout = json.load(f)
    edit(layout)
    path = os.path.join(scratch, "world.json")
    with open(path, "w") as f:
        json.dump(layout, f)
    return path


def service_world(scratch, **service):
    """The default world with these service entries changed (see edited_world)."""
    return edited_world(scratch, lambda layout: layout["service"].update(service))


def servers_world(scratch, *servers):
    """The default world with only these VPN servers (see edited_world)."""
    return edited_world(scratch, lambda layout: layout.update(servers=list(servers)))


def world_cmd(*args, world=DEFAULT_WORLD):
    return [TOOL, *args[:1], "--world", world, "--settings", SETTINGS, *args[1:]]


class World:
    """A running world with an agent inside; run() executes commands in the device's namespace."""

    def __init__(self, world_file=DEFAULT_WORLD):
        self.proc = subprocess.Popen(
            world_cmd("run", "--", sys.executable, os.path.join(HERE, "agent.py"),
                      world=world_file),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        hello = self.proc.stdout.readline()
        if not hello:
            raise RuntimeError(f"the world did not start (exit {self.proc.wait()})")
        self.state = json.loads(hello)["state"]
        with open(world_file) as f:
            self.layout = json.load(f)

    def run_many(self, cmds, timeout=HANG_GUARD, input=None):
        self.proc.stdin.write(json.dumps({"cmds": cmds, "timeout": timeout, "input": input}) + "\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())["results"]

    def run(self, *argv, timeout=HANG_GUARD, input=None):
        return self.run_many([list(argv)], timeout, input)[0]

    def sh(self, script, timeout=HANG_GUARD):
        return self.run("bash", "-c", script, timeout=timeout)

    def read(self, name):
        r = self.run("cat", os.path.join(self.state, name))
        return r["out"] if r["rc"] == 0 else None

    def log(self, address):
        return [json.loads(line) for line in (self.read(f"dns/{address}.jsonl") or "").splitlines()]

    def close(self):
        self.proc.stdin.close()
        rc = self.proc.wait(30)
        self.proc.stdout.close()
        return rc


class Session:
    """The app on a device of `world`, typed to through a pipe while it runs, as a person at its
    prompt: the test types the next lines once what they depend on has come (a line of the app's,
    a state of the system or of the world), so no line races a transition the screen cannot show.
    The app runs in the world's device namespace; its files live in `scratch`."""

    def __init__(self, world, device, scratch):
        self.paths = {name: os.path.join(scratch, "session." + name)
                      for name in ("in", "out", "err", "rc")}
        os.mkfifo(self.paths["in"])
        # The output files first: the pipe's open waits for the test's end of it.
        world.sh(f"{{ {VELQUOR} --data-dir {device} --network up; echo $? >{self.paths['rc']}; }}"
                 f" >{self.paths['out']} 2>{self.paths['err']} <{self.paths['in']} &")
        self.input = open(self.paths["in"], "w")
        self.read_to = 0

    def output(self):
        with open(self.paths["out"], errors="replace") as f:
            return f.read()

    def type(self, *lines):
        self.input.write("".join(line + "\n" for line in lines))
        self.input.flush()

    def until(self, pattern, limit=60):
        """Waits, at most `limit` seconds, for a whole line matching `pattern` that the app writes
        after the last one this waited for."""
        deadline = time.monotonic() + limit
        while True:
            out = self.output()
            whole = out[:out.rfind("\n") + 1]
            found = re.compile(pattern, re.M).search(whole, self.read_to)
            if found:
                self.read_to = found.end()
                return
            if self.exit_code() or time.monotonic() > deadline:
                raise AssertionError(f"no line matching {pattern!r} came:\n{out[self.read_to:]}")
            time.sleep(0.05)

    def finish(self, limit=30):
        """Types quit and waits for the app to end; returns its exit code and output."""
        self.type("quit")
        self.input.close()
        deadline = time.monotonic() + limit
        while not (rc := self.exit_code()):
            if time.monotonic() > deadline:
                raise AssertionError("the app did not quit:\n" + self.output()[-2000:])
            time.sleep(0.05)
        with open(self.paths["err"], errors="replace") as err:
            return {"rc": int(rc), "out": self.output(), "err": err.read()}

    def exit_code(self):
        """The app's exit code as text once it has ended, else an empty text."""
        try:
            with open(self.paths["rc"]) as f:
                return f.read().strip()
        except FileNotFoundError:
            return ""
