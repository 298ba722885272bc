"""The VPN tunnel through the system: the extension process runs the real `openvpn` against a
world's server. tunnel_probe plays the app's process; each run is a fresh launch of it."""
import os
import re
import tempfile
import unittest

from worldtest import REPO, World, need_root, settled

BUILD = os.path.join(REPO, "build")
PROBE = os.environ.get("TUNNEL_PROBE",
                       os.path.join(BUILD, "tests", "platform", "openvpn", "tunnel_probe"))
EXTENSION = os.environ.get("VELQUOR_EXTENSION",
                           os.path.join(BUILD, "Velquor", "VelquorNetworkExtension"))
DISCONNECTED, CONNECTING, CONNECTED, DISCONNECTING = 1, 2, 3, 5
# The running extension (ended ones linger as zombies under the world's init).
EXTENSION_PID = "$(ps -eo pid,stat,comm | awk '$2 !~ /^Z/ && $3==\"VelquorNetworkE\" {print $1}')"
HELLO = ("python3 -c \"import socket; s=socket.create_connection(('198.18.1.1', 7), timeout=3); "
         "print(s.recv(100).decode())\"")


def statuses(output):
    return [(float(t), int(s)) for t, s in re.findall(r"^(\d+\.\d+) (\d)$", output, re.M)]


class TunnelTest(unittest.TestCase):
    def setUp(self):
        need_root(self)
        self.world = World()
        self.addCleanup(self.world.close)
        self.data = tempfile.TemporaryDirectory(prefix="velquor-probe-")
        self.addCleanup(self.data.cleanup)
        self.device = os.path.join(self.data.name, "device")
        self.client = os.path.join(self.world.state, "vpn", "0-usa", "client.ovpn")

    def probe(self, *args, timeout=30):
        return self.world.run(PROBE, self.device, EXTENSION, *args, timeout=timeout)

    def key_files(self, key):
        """The files of the extension's container, and the engine's private directories in /tmp,
        that hold a line of the client key (the system's saved configuration holds it by design)."""
        return self.world.sh(f"grep -rlF -e '{key}' {self.device}/groups /tmp/velquor-tunnel-* "
                             "2>/dev/null")["out"]

    def hello(self):
        return self.world.sh(HELLO)["out"]

    def test_connect_relaunch_stop_and_an_engine_that_dies(self):
        connect = self.probe("connect", self.client)
        self.assertEqual(connect["rc"], 0, connect)
        self.assertTrue(settled([s for _, s in statuses(connect["out"])],
                                          [DISCONNECTED, CONNECTING, CONNECTED]), connect)
        self.assertIn("hello from USA", self.hello())

        # openvpn runs as the child of the extension, which outlived the probe's process.
        tree = self.world.sh("ps -eo pid,ppid,sid,comm")["out"]
        extension = [l.split() for l in tree.splitlines() if l.endswith("VelquorNetworkE")]
        self.assertEqual(len(extension), 1, tree)
        pid = extension[0][0]
        self.assertEqual(extension[0][0], extension[0][2], "the extension leads its own session")
        engines = [l.split()[0] for l in tree.splitlines()
                   if l.endswith("openvpn") and l.split()[1] == pid]
        self.assertEqual(len(engines), 1, tree)

        # The files that hold the configuration are the owner's alone; the log holds no key.
        modes = self.world.sh(
            f"stat -c '%a %n' {self.device}/system/vpn/preferences.plist "
            f"{self.device}/groups/group.com.pelmora.velquor/Library/Logs/tunnel.log")["out"]
        self.assertEqual({line.split()[0] for line in modes.splitlines()}, {"600"}, modes)
        log = self.world.sh(
            f"cat {self.device}/groups/group.com.pelmora.velquor/Library/Logs/tunnel.log")["out"]
        key = self.world.sh(f"sed -n '/<key>/,/<\\/key>/p' {self.client} | sed -n 3p")["out"]
        key = key.strip()
        self.assertIn("Initialization Sequence Completed", log)
        for secret in ("-----BEGIN", "PRIVATE KEY", key):
            self.assertNotIn(secret, log)
        self.assertEqual(self.key_files(key), "")

        # A new launch of the app finds the running tunnel, and stops it.
        self.assertEqual(statuses(self.probe("status")["out"])[-1][1], CONNECTED)
        stop = self.probe("stop")
        self.assertTrue(settled([s for _, s in statuses(stop["out"])],
                                          [CONNECTED, DISCONNECTING, DISCONNECTED]), stop)
        self.assertNotIn("hello from USA", self.hello())
        self.assertEqual(statuses(self.probe("status")["out"])[-1][1], DISCONNECTED)

        # Killed openvpn: the app watching sees disconnected, after the kill.
        self.assertEqual(self.probe("connect", self.client)["rc"], 0)
        watched = self.world.sh(
            f"{PROBE} {self.device} {EXTENSION} watch 30 > {self.data.name}/watch & "
            # The kill waits for the watch to have read the status it starts from.
            f"for i in $(seq 600); do [ -s {self.data.name}/watch ] && break; sleep 0.05; done; "
            f"ext={EXTENSION_PID}; "
            "eng=$(ps -eo pid,ppid,comm | awk -v p=$ext '$2==p && $3==\"openvpn\" {print $1}'); "
            f"date +%s.%N; kill -9 $eng; wait; cat {self.data.name}/watch", timeout=45)["out"]
        killed = float(watched.splitlines()[0])
        seen = statuses(watched)
        self.assertEqual(seen[-1][1], DISCONNECTED, watched)
        self.assertGreater(seen[-1][0], killed)

        # A record left by an extension that was killed reads as disconnected, and no file with
        # the key outlives it.
        self.assertEqual(self.probe("connect", self.client)["rc"], 0)
        self.world.sh(f"kill -9 {EXTENSION_PID}")
        self.assertEqual(statuses(self.probe("status")["out"])[-1][1], DISCONNECTED)
        self.assertEqual(self.key_files(key), "")
        self.assertEqual(self.probe("connect", self.client)["rc"], 0)
        self.assertIn("hello from USA", self.hello())

    def test_an_engine_that_fails_at_once_is_told_in_order(self):
        # The engine starts before the log is set up; the log still tells the story in order.
        connect = self.world.run("env", "VELQUOR_OPENVPN=/bin/false", PROBE, self.device,
                                 EXTENSION, "connect", self.client, timeout=60)
        self.assertEqual(connect["rc"], 1, connect)
        self.assertEqual(statuses(connect["out"])[-1][1], DISCONNECTED, connect)
        log = self.world.sh(
            f"cat {self.device}/groups/group.com.pelmora.velquor/Library/Logs/tunnel.log")["out"]
        told = [re.sub(r"^\S+ \S+ ", "", line) for line in log.splitlines()]
        said = ["starting the tunnel of configuration ", "openvpn started (/bin/false, process ",
                "openvpn ended (exit status 1)", "the tunnel could not start: openvpn ended"]
        self.assertEqual(len(told), len(said), log)
        for line, start in zip(told, said):
            self.assertTrue(line.startswith(start), log)

    def test_the_tunnel_log_is_rotated_once_at_its_cap(self):
        # 80000 state changes, about 3 MB of lines: the log keeps two files of at most 1 MiB.
        engine = os.path.join(os.path.dirname(os.path.abspath(__file__)), "flood_engine.py")
        connect = self.world.run("env", f"VELQUOR_OPENVPN={engine}", PROBE, self.device,
                                 EXTENSION, "connect", self.client, timeout=60)
        self.assertEqual(connect["rc"], 0, connect)
        watch = self.probe("watch", "60", timeout=90)
        self.assertEqual(statuses(watch["out"])[-1][1], DISCONNECTED, watch)
        logs = os.path.join(self.device, "groups", "group.com.pelmora.velquor", "Library", "Logs")
        sizes = {name: os.path.getsize(os.path.join(logs, name)) for name in os.listdir(logs)}
        self.assertEqual(sorted(sizes), ["tunnel.log", "tunnel.log.1"], sizes)
        self.assertTrue(all(size <= 1 << 20 for size in sizes.values()), sizes)


if __name__ == "__main__":
    unittest.main()
