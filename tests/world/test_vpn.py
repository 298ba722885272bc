"""The VPN through the real `velquor` program in a world, on the real clock: the list picks the
best server, the connect runs `openvpn` in the system's extension process, the tunnel outlives
the app, STOP and a dead engine take it down, a server that drops the client sees it come back,
a configuration that would run a program is refused, and no secret reaches a log."""
import datetime
import json
import os
import plistlib
import re
import stat
import tempfile
import time
import unittest

import worldtest

DISCONNECTED, CONNECTING, CONNECTED, REASSERTING = 1, 2, 3, 4
# The n-th OpenVPN server of the world answers on 198.18.n.1, and only through its tunnel.
HELLO = ("python3 -c \"import socket; s=socket.create_connection(('198.18.{n}.1', 7), timeout=3); "
         "print(s.recv(100).decode())\"")
# The running extension's pid (ended ones linger as zombies under the world's init).
EXTENSION_PID = "ps -eo pid,stat,comm | awk '$2 !~ /^Z/ && $3==\"VelquorNetworkE\" {print $1}'"
ENGINE_PID = ("ps -eo pid,ppid,stat,comm | awk -v p=$(" + EXTENSION_PID + ") "
              "'$2==p && $3 !~ /^Z/ && $4==\"openvpn\" {print $1}'")
GROUP_LOG = os.path.join("groups", "group.com.pelmora.velquor", "Library", "Logs", "tunnel.log")


def shows(output):
    """What each `show` printed, in order."""
    return re.findall(r"^> show\n(.*?)(?=^> |\Z)", output, re.M | re.S)


def label(screen, name):
    found = re.search(rf"^\s*{name}(?:#1)? \w+ text=\"([^\"]*)\"", screen, re.M)
    return found.group(1) if found else None


def statuses(output):
    return [int(s) for s in re.findall(r"^VPNStatusDidChange: (\d)$", output, re.M)]


def clock_seconds(text):
    h, m, s = (int(x) for x in text.split(":"))
    return h * 3600 + m * 60 + s


class VpnInWorldTest(worldtest.AppInWorldTest):
    def setUp(self):
        super().setUp()
        self.device = os.path.join(self.data.name, "device")

    def app(self, script, timeout=60):
        r = self.velquor_run(script, timeout=timeout)
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        return r

    def app_then(self, script, action, after="^tapped newVpnButtonView$"):
        """Runs the app with a script and, once its output matches `after`, a shell action beside
        it: the action waits for the app, not for a guess at how long the app takes to start."""
        out, err = (os.path.join(self.data.name, name) for name in ("out", "err"))
        r = self.world.sh(
            f"{worldtest.VELQUOR} --data-dir {self.device} --network up --script "
            f"{os.path.join(worldtest.SCRIPTS, script)} >{out} 2>{err} & app=$!; "
            f"for i in $(seq 1200); do grep -q '{after}' {out} && break; sleep 0.05; done; "
            f"{action}; wait $app", timeout=90)
        with open(out) as o, open(err) as e:
            r.update(out=o.read(), err=e.read())
        return r

    def hello(self, n=1):
        return self.world.sh(HELLO.format(n=n))["out"]

    def egress(self):
        """How the device reaches the world's service over IPv4 (the tunnel carries no IPv6): the
        interface of its route there and the address the service saw a request come from."""
        address = json.loads(self.world.read("world.json"))["service"]["address"]
        route = self.world.sh(f"ip -o route get {address}")["out"]
        fetched = self.world.sh("curl -4 -s -o /dev/null -w '%{http_code}' "
                                "https://vpn.velquor.test/test/image.png")["out"]
        self.assertEqual(fetched, "200")
        last = json.loads(self.world.read("http.jsonl").strip().splitlines()[-1])
        return re.search(r" dev (\S+)", route).group(1), last["client"]

    def vpn_start(self):
        with open(os.path.join(self.device, "app", "Library", "Preferences",
                               "com.velquor.app.plist"), "rb") as f:
            text = plistlib.load(f)["VPNStart"]
        return datetime.datetime.strptime(text, "%d/%m/%Y %H:%M:%S").timestamp()

    def test_connect_relaunch_stop_dead_engine_dropped_client_and_no_secret_logged(self):
        runs = []
        connect = self.app("vpn_connect.txt")
        runs.append(connect)
        out = connect["out"]
        page, before, result, clock1, clock2 = shows(out)
        self.assertEqual(label(page, "selectedCountryNameLabel"), "Best Location", page)
        self.assertEqual(label(page, "vpnStatusButton"), "Not Connected", page)
        self.assertIn("vpn_connect : Parameter: Optional([\"location\": \"Optional(\\\"USA\\\")\"])",
                      out)
        seen = statuses(out)
        self.assertTrue(worldtest.settled(seen, [CONNECTING, CONNECTED]), out)
        # The result comes with the sixth tick, not with the engine's connected.
        self.assertNotIn("ConnectedViewController", before)
        self.assertIn("screen ConnectedViewController", result)
        self.assertEqual(label(result, "connectedTitleLabel"), "CONNECTED")
        self.assertEqual(label(clock1, "vpnStatusButton"), "Connected", clock1)
        self.assertLess(clock_seconds(label(clock1, "timeLabel")),
                        clock_seconds(label(clock2, "timeLabel")), clock1 + clock2)

        # Everything the device wrote is its owner's alone: files 0600 in folders 0700.
        loose = []
        for folder, dirs, files in os.walk(self.device):
            for name, want in [(d, 0o700) for d in dirs] + [(f, 0o600) for f in files]:
                path = os.path.join(folder, name)
                mode = os.lstat(path).st_mode
                if stat.S_ISSOCK(mode):
                    continue
                if mode & 0o777 != want:
                    loose.append(f"{mode & 0o777:o} {path}")
        self.assertEqual(loose, [])

        # The system keeps the protocol, with the chosen server's configuration.
        prefs_path = os.path.join(self.device, "system", "vpn", "preferences.plist")
        with open(prefs_path, "rb") as f:
            (saved,) = plistlib.load(f)["configurations"]
        protocol = saved["protocol"]
        self.assertEqual(protocol["providerBundleIdentifier"],
                         worldtest.build_setting("kExtensionBundleIdentifier"))
        self.assertEqual(protocol["serverAddress"], "203.0.113.101")
        self.assertIn("remote 203.0.113.101 1194", protocol["providerConfiguration"]["configuration"])

        # The app has quit; its tunnel runs on: openvpn is the extension's child, in a session of
        # the extension's own, which no velquor process leads.
        tree = self.world.sh("ps -eo pid,ppid,sid,stat,comm")["out"]
        rows = [l.split() for l in tree.splitlines()[1:] if "Z" not in l.split()[3]]
        extension = [r for r in rows if r[4] == "VelquorNetworkE"]
        self.assertEqual(len(extension), 1, tree)
        self.assertEqual(extension[0][0], extension[0][2], tree)
        self.assertEqual(len([r for r in rows if r[4] == "openvpn" and r[1] == extension[0][0]]),
                         1, tree)
        self.assertFalse([r for r in rows if r[4] == "velquor"], tree)
        self.assertIn("hello from USA", self.hello())
        # The server redirects the gateway: the device's traffic to the internet takes the tunnel.
        interface, client = self.egress()
        self.assertTrue(interface.startswith("tun"), interface)
        self.assertTrue(client.startswith("198.18.1."), client)

        # A relaunch finds it connected, the clock counting from "VPNStart"; STOP ends it.
        started = self.vpn_start()
        before_relaunch = time.time()
        relaunch = self.app("vpn_relaunch.txt")
        runs.append(relaunch)
        page, stopped = shows(relaunch["out"])
        self.assertEqual(label(page, "vpnStatusButton"), "Connected", page)
        shown = clock_seconds(label(page, "timeLabel"))
        self.assertGreaterEqual(shown, int(before_relaunch - started) - 1)
        self.assertLessEqual(shown, int(time.time() - started) + 1)
        self.assertTrue(worldtest.settled(statuses(relaunch["out"]), [CONNECTED, 5, DISCONNECTED]),
                        relaunch["out"])
        self.assertIn("screen DisconnectedViewController", stopped)
        self.assertNotIn("hello from USA", self.hello())
        self.assertEqual(self.egress(), ("eth0", "192.0.2.2"))
        self.assertEqual(self.world.sh(ENGINE_PID)["out"].strip(), "")

        # No secret in any log after a full connect and disconnect.
        self.assert_no_secret(runs)

        # Connected again: a server that drops its clients sees this one reassert and return.
        reconnect = self.app("vpn_reconnect.txt")
        self.assertIn("screen ConnectedViewController", shows(reconnect["out"])[0])
        self.assertIn("hello from USA", self.hello())
        pid = self.world.read("vpn/0-usa/openvpn.pid").strip()
        watch = self.app_then("vpn_drop.txt", f"kill -USR1 {pid}")
        self.assertEqual(watch["rc"], 0, watch["out"] + watch["err"])
        self.assertTrue(worldtest.settled(statuses(watch["out"]), [REASSERTING, CONNECTED]), watch["out"])
        self.assertEqual(label(shows(watch["out"])[-1], "vpnStatusButton"), "Connected")
        self.assertIn("hello from USA", self.hello())

        # An engine that dies takes the page to not connected.
        watch = self.app_then("vpn_watch.txt", f"kill -9 $({ENGINE_PID})",
                              after='vpnStatusButton .*text="Connected"')
        self.assertEqual(watch["rc"], 0, watch["out"] + watch["err"])
        page, after = shows(watch["out"])
        self.assertEqual(label(page, "vpnStatusButton"), "Connected", page)
        self.assertEqual(label(after, "vpnStatusButton"), "Not Connected", after)
        self.assertEqual(statuses(watch["out"]), [DISCONNECTED], watch["out"])
        self.assertNotIn("hello from USA", self.hello())

    def test_the_page_names_the_server_the_tunnel_goes_to(self):
        # A quick-access choice, then a list choice: the tunnel goes to the list's server, and the
        # page names it and shows its flag, before the connect and after it.
        r = self.app("vpn_choice.txt")
        chosen, connected = shows(r["out"])
        self.assertEqual(label(connected, "vpnStatusButton"), "Connected", connected)
        for page in (chosen, connected):
            self.assertEqual(label(page, "selectedCountryNameLabel"), "Germany", page)
            self.assertRegex(page, r"countryFlagImageView ImageView image=\S*/flags/2-germany\.png")
        # The world's side: the system's configuration names Germany's server, and what the
        # device reaches through the tunnel answers from there.
        with open(os.path.join(self.device, "system", "vpn", "preferences.plist"), "rb") as f:
            (saved,) = plistlib.load(f)["configurations"]
        self.assertEqual(saved["protocol"]["serverAddress"], "203.0.113.103")
        self.assertIn("hello from Germany", self.hello(2))
        self.assertNotIn("hello from USA", self.hello(1))

    def assert_no_secret(self, runs):
        client = self.world.read("vpn/0-usa/client.ovpn")
        key = client[client.index("<key>") + 5:client.index("</key>")]
        key_lines = [l for l in key.splitlines() if l and not l.startswith("-----")]
        self.assertGreater(len(key_lines), 1)
        secrets = ["-----BEGIN", "-----END", *key_lines]
        logs = {f"run {i} {stream}": run[stream] for i, run in enumerate(runs)
                for stream in ("out", "err")}
        skipped = {os.path.join(self.device, "system", "keychain"),
                   os.path.join(self.device, "system", "vpn", "preferences.plist")}
        for root, dirs, files in os.walk(self.device):
            dirs[:] = [d for d in dirs if os.path.join(root, d) not in skipped]
            for name in files:
                path = os.path.join(root, name)
                if path in skipped:
                    continue
                with open(path, "rb") as f:
                    logs[path] = f.read().decode("utf-8", "replace")
        self.assertIn("Initialization Sequence Completed", logs[os.path.join(self.device, GROUP_LOG)])
        for where, text in logs.items():
            for secret in secrets:
                self.assertNotIn(secret, text, where)


class RefusedConfigurationTest(worldtest.AppInWorldTest):
    def setUp(self):
        worldtest.need_root(self)
        with open(worldtest.DEFAULT_WORLD) as f:
            layout = json.load(f)
        layout["service"]["list"] = "script"
        scratch = tempfile.TemporaryDirectory(prefix="velquor-vpn-")
        self.addCleanup(scratch.cleanup)
        world_file = os.path.join(scratch.name, "world.json")
        with open(world_file, "w") as f:
            json.dump(layout, f)
        self.world = worldtest.World(world_file)
        self.addCleanup(self.world.close)
        self.data = scratch

    def test_a_script_directive_is_refused_and_shown_as_not_connected(self):
        r = self.velquor_run("vpn_refused.txt")
        out = r["out"] + r["err"]
        self.assertEqual(r["rc"], 0, out)
        self.assertRegex(out, r"\bup\b.*line \d+|line \d+.*\bup\b")
        self.assertIn("File2", out)
        (page,) = shows(r["out"])
        self.assertEqual(label(page, "vpnStatusButton"), "Not Connected", page)
        self.assertNotIn("ConnectedViewController", page)
        self.assertNotIn(CONNECTED, statuses(r["out"]))
        engines = self.world.sh("ps -eo ppid,comm | awk '$2==\"openvpn\" && $1!=1'")["out"]
        self.assertEqual(engines.strip(), "")


if __name__ == "__main__":
    unittest.main()
