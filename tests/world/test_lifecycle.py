"""Starting and ending worlds: exit codes, no process outliving its world, bad world files."""
import json
import os
import signal
import subprocess
import tempfile
import unittest
import uuid

import worldtest


def processes_mentioning(text):
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if text in cmdline:
            found.append(f"{pid}: {cmdline}")
    return found


class LifecycleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        worldtest.need_root(cls)

    def test_every_process_ends_with_its_world(self):
        # Run side by side, which also shows that worlds do not clash. Each COMMAND leaves
        # children behind, one of them in a session of its own; the sleeps carry a marker.
        cases = {
            "exit code passes through": ("exit 3", None, 3),
            "command killed by SIGKILL": ("kill -9 $$", None, 128 + signal.SIGKILL),
            "world sent SIGTERM": ("sleep 30", signal.SIGTERM, 128 + signal.SIGTERM),
        }
        procs = {}
        for name, (tail, _, _) in cases.items():
            marker = f"{4000 + len(procs)}.{uuid.uuid4().int % 10**9}"
            script = (f'sleep {marker} & setsid -f sleep {marker}; echo "$VELQUOR_WORLD"; '
                      f'read go; {tail}')
            proc = subprocess.Popen(worldtest.world_cmd("run", "--", "sh", "-c", script),
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            self.addCleanup(proc.__exit__, None, None, None)
            procs[name] = (marker, proc)
        for name, (marker, proc) in procs.items():
            state = proc.stdout.readline().strip()
            self.assertTrue(state.startswith("/"), name)
            procs[name] = (marker, proc, state)
        for name, (marker, proc, state) in procs.items():
            _, sig, want = cases[name]
            with self.subTest(name):
                children = [p for p in processes_mentioning(marker)
                            if p.split(": ", 1)[1].split()[0] in ("sleep", "setsid")]
                self.assertGreaterEqual(len(children), 2, "the command's children run")
                proc.stdin.write("go\n")
                proc.stdin.close()
                if sig:
                    proc.send_signal(sig)
                self.assertEqual(proc.wait(30), want)
                proc.stdout.close()
                self.assertEqual(processes_mentioning(marker), [])
                self.assertEqual(processes_mentioning(state), [])
                self.assertFalse(os.path.exists(state))

    def test_bad_world_files_name_the_entry_and_start_nothing(self):
        with open(worldtest.DEFAULT_WORLD) as f:
            good = json.load(f)

        def edit(path, value):
            w = json.loads(json.dumps(good))
            *parents, last = path
            target = w
            for p in parents:
                target = target[p]
            if value is KeyError:
                del target[last]
            else:
                target[last] = value
            return json.dumps(w)

        cases = [
            ('{"device": ', "not valid JSON"),
            (edit(["servers", 2, "echo_ms"], "slow"), "servers[2] (Germany): echo_ms"),
            (edit(["servers", 1, "address"], "8.8.8.8"),
             "servers[1] (USA 2): address 8.8.8.8 is already used by resolvers[1] (8.8.8.8)"),
            (edit(["resolvers", 3, "address"], "1.2.3"), "resolvers[3]: '1.2.3' is not an IPv4"),
            (edit(["resolvers", 0, "delay_ms"], -5), "resolvers[0] (198.51.100.53): delay_ms"),
            (edit(["device", "resolver"], "192.0.2.99"), "device.resolver: 192.0.2.99 is reserved"),
            (edit(["device", "resolver"], "203.0.113.99"),
             "device.resolver: 203.0.113.99 is not one of the resolvers"),
            (edit(["servers", 0, "country"], KeyError), "servers[0]: missing key 'country'"),
            (edit(["servers", 0, "openvpn"], "yes"), "servers[0] (USA): openvpn must be"),
            (edit(["service", "list"], "odd"), "service.list: must be one of"),
            (edit(["service", "colour"], "red"), "service: unknown key 'colour'"),
        ]
        with tempfile.TemporaryDirectory() as d:
            marker = os.path.join(d, "started")
            for i, (text, message) in enumerate(cases):
                with self.subTest(message):
                    path = os.path.join(d, f"world{i}.json")
                    with open(path, "w") as f:
                        f.write(text)
                    r = subprocess.run(worldtest.world_cmd("run", "--", "touch", marker,
                                                           world=path),
                                       capture_output=True, text=True, timeout=30)
                    self.assertEqual(r.returncode, 2)
                    self.assertIn(f"{path}: {message}", r.stderr)
                    self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
                    self.assertFalse(os.path.exists(marker))
            # A settings file named but not there is as bad as a bad world file, for both verbs.
            missing = os.path.join(d, "missing-settings.json")
            for verb in (["check"], ["run", "--", "touch", marker]):
                with self.subTest(verb=verb[0]):
                    r = subprocess.run([worldtest.TOOL, verb[0], "--settings", missing,
                                        *verb[1:]], capture_output=True, text=True, timeout=30)
                    self.assertEqual(r.returncode, 2)
                    self.assertEqual(r.stderr.strip().splitlines(),
                                     [f"world: {missing}: [Errno 2] No such file or directory: "
                                      f"'{missing}'"])
                    self.assertFalse(os.path.exists(marker))

    def test_up_exec_and_down(self):
        name = f"t{os.getpid()}-{uuid.uuid4().hex[:6]}"
        up = subprocess.run(worldtest.world_cmd("up", "--name", name), capture_output=True,
                            text=True, timeout=30)
        self.assertEqual(up.returncode, 0, up.stderr)
        try:
            r = subprocess.run([worldtest.TOOL, "exec", name, "--", "dig", "+short", "@1.1.1.1",
                                "up.example"], capture_output=True, text=True, timeout=30)
            self.assertEqual((r.returncode, r.stdout.strip()), (0, "203.0.113.80"), r.stderr)
        finally:
            down = subprocess.run([worldtest.TOOL, "down", name], capture_output=True, text=True,
                                  timeout=30)
        self.assertEqual(down.returncode, 0, down.stderr)
        state = up.stdout.split("state ")[-1].strip()
        self.assertEqual(processes_mentioning(state), [])


if __name__ == "__main__":
    unittest.main()
