"""The screens of the real `velquor` program show what the system has, in a world, on the real
clock: a server that never answers is never shown connected and is given up at the connect bound;
preferences the system cannot read are never shown as an applied resolver and are left as they
are; a resolver applied while the VPN runs stops the tunnel, and the next tap connects again."""
import hashlib
import os
import plistlib
import re
import stat
import time
import unittest

import worldtest
from test_vpn import CONNECTED, CONNECTING, DISCONNECTED, label, shows, statuses

PREFERENCES = os.path.join("system", "vpn", "preferences.plist")


def eventually(case, condition, what, limit=30):
    """Waits, at most `limit` seconds, for `condition()` to hold: the final state, not a guess at
    how long a busy machine takes to reach it."""
    deadline = time.monotonic() + limit
    while not condition():
        case.assertLess(time.monotonic(), deadline, what)
        time.sleep(0.1)


def engines(world):
    """The pids of the device's openvpn processes: every one but the world's servers, so an engine
    that lost its extension counts too."""
    servers = world.sh(f"cat {world.state}/vpn/*/openvpn.pid 2>/dev/null")["out"].split()
    return [pid for pid in world.sh("pgrep -x openvpn")["out"].split() if pid not in servers]


def tunnels(world):
    """The device's tun devices."""
    return re.findall(r"^\d+: (tun\w*)", world.sh("ip -o link show")["out"], re.M)


def saved_configurations(device):
    """The system's saved configurations, read with plistlib: (DNS ones, VPN ones)."""
    with open(os.path.join(device, PREFERENCES), "rb") as f:
        configurations = plistlib.load(f)["configurations"]
    extension = worldtest.build_setting("kExtensionBundleIdentifier")
    return ([c for c in configurations if c.get("localizedDescription") == "Velquor"],
            [c for c in configurations
             if c.get("protocol", {}).get("providerBundleIdentifier") == extension])


def directory_with_a_file(path):
    os.mkdir(path)
    with open(os.path.join(path, "kept"), "w") as f:
        f.write("kept")


def too_large(path):
    # Zeros past 16 MiB: only the size keeps the system from reading it, and from setting it aside
    # as damaged.
    with open(path, "wb") as f:
        f.truncate(16 * 1024 * 1024 + 1)


class UnansweredServerTest(worldtest.AppInWorldTest):
    def world_file(self):
        # Listed, with a configuration, but no OpenVPN server behind its address.
        return worldtest.servers_world(self.data.name, {"country": "Nowhere", "is_free": True,
                                                        "address": "203.0.113.101",
                                                        "echo_ms": 30})

    def test_never_shown_connected_and_given_up_at_the_bound(self):
        r = self.velquor_run("vpn_unanswered.txt", timeout=120)
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        out = r["out"]
        waiting, given_up = shows(out)

        # Past the sixth tick the page still waits for the system, which is still connecting.
        before = statuses(out[:out.index(waiting)])
        self.assertEqual(before[-1:], [CONNECTING], out)
        self.assertEqual(label(waiting, "vpnStatusButton"), "Connecting...", waiting)
        self.assertNotIn(CONNECTED, statuses(out), out)
        for screen in (waiting, given_up):
            self.assertNotIn("ConnectedViewController", screen)
            self.assertNotIn("image=vpnConnected", screen)
            # The clock shows only while connected.
            self.assertIsNone(label(screen, "timeLabel"), screen)

        # The extension gives up on a server that never answers before the app's own bound, and
        # the app logs the reason it gives; the page takes its controls back.
        self.assertIn("why the tunnel ended: The tunnel could not start: the server did not answer",
                      r["err"])
        self.assertEqual(label(given_up, "vpnStatusButton"), "Not Connected", given_up)
        self.assertIn("vpnActionButton ImageView image=vpnNotConnected", given_up)
        for control in ("serverListButton", "tabbarStackView"):
            self.assertRegex(given_up, rf"(?m)^\s*{control} ", given_up)
        eventually(self, lambda: not engines(self.world), "an openvpn process remains")
        self.assertEqual(tunnels(self.world), [])


class UnreadablePreferencesTest(worldtest.AppInWorldTest):
    """The system's preferences replaced by something it cannot read after a resolver was
    applied: the app takes the load's error road, shows nothing applied, a START is refused, and
    what lies there is left as it is."""

    CASES = {"fifo": os.mkfifo, "directory": directory_with_a_file, "too large": too_large}

    @staticmethod
    def fingerprint(path):
        """What a change to the thing at `path` would alter: its folder's names, its kind and
        inode, and its content (a FIFO's is not read)."""
        status = os.lstat(path)
        if stat.S_ISDIR(status.st_mode):
            content = {}
            for name in os.listdir(path):
                with open(os.path.join(path, name)) as f:
                    content[name] = f.read()
        elif stat.S_ISREG(status.st_mode):
            with open(path, "rb") as f:
                content = (status.st_size, hashlib.sha256(f.read()).hexdigest())
        else:
            content = None
        return (sorted(os.listdir(os.path.dirname(path))), stat.S_IFMT(status.st_mode),
                status.st_ino, status.st_mtime_ns, content)

    def test_unreadable_preferences_are_never_shown_applied_nor_overwritten(self):
        for case, make in self.CASES.items():
            with self.subTest(case=case):
                device = os.path.join(self.data.name, case.replace(" ", "-"))
                applied = self.world.run(worldtest.VELQUOR, "--data-dir", device, "--network",
                                         "up", "--script",
                                         os.path.join(worldtest.SCRIPTS, "apply_cloudflare.txt"))
                self.assertEqual(applied["rc"], 0, applied["out"] + applied["err"])
                path = os.path.join(device, PREFERENCES)
                os.remove(path)
                make(path)
                before = self.fingerprint(path)

                r = self.world.run(worldtest.VELQUOR, "--data-dir", device, "--network", "up",
                                   "--script",
                                   os.path.join(worldtest.SCRIPTS, "start_refused.txt"))
                self.assertEqual(r["rc"], 0, r["out"] + r["err"])
                out = r["out"]
                self.assertRegex(out, r'(?m)^\[Velquor\]: Load Error: Optional\(".+"\)$')
                self.assertIn('phone: alert "Permision Denied"', out)
                screens = shows(out)
                self.assertEqual(len(screens), 2, out)
                for screen in screens:
                    self.assertEqual(label(screen, "connectionLabel"), "NOT CONNECTED", screen)
                    self.assertIsNone(label(screen, "connectedLabel"), screen)
                self.assertEqual(self.fingerprint(path), before)


class OneServerTest(worldtest.AppInWorldTest):
    """A world with one VPN server, which a fresh device connects to."""

    def world_file(self):
        return worldtest.servers_world(self.data.name, {"country": "USA", "is_free": True,
                                                        "address": "203.0.113.101",
                                                        "echo_ms": 30, "openvpn": True})

    def connect(self, app):
        app.type("wait-for acceptButton 5", "tap acceptButton",
                 # A first launch shows the one-time popup announcing the VPN.
                 "wait-for closeButton 5", "tap closeButton",
                 "wait-for newVpnButtonView 5", "tap newVpnButtonView",
                 "wait-for serverListButton 10", "tap serverListButton",
                 # The row comes with the downloaded list.
                 'wait-for "USA - fast" 20', "tap USA - fast",
                 "wait-for vpnActionButton 10", "tap vpnActionButton",
                 "wait-for closeButton 30", "tap closeButton", "wait-for Connected 10")


class DnsOverVpnTest(OneServerTest):
    def test_a_resolver_applied_over_the_vpn_stops_its_tunnel_and_the_next_tap_connects(self):
        device = os.path.join(self.data.name, "device")
        app = worldtest.Session(self.world, device, self.data.name)
        self.addCleanup(app.input.close)
        self.connect(app)
        app.until("^Connected can be tapped$")
        self.assertEqual(len(engines(self.world)), 1)
        self.assertEqual(len(tunnels(self.world)), 1)

        app.type("tap newVelquorView", "wait-for startButton 10",
                 "tap selectDnsButton", "tap Cloudflare DNS", "tap startButton",
                 # The first START after a connect asks for a rating first.
                 "wait-for maybeLaterButton 5", "tap maybeLaterButton")
        app.until("^tapped maybeLaterButton$")
        # The system enables one configuration at a time: the resolver's stops the tunnel.
        app.until(f"^VPNStatusDidChange: {DISCONNECTED}$")
        app.type("wait-for closeButton 10", "tap closeButton")
        app.until("^tapped closeButton$")
        eventually(self, lambda: not engines(self.world) and not tunnels(self.world),
                   "the tunnel runs on under the applied resolver")
        dns, vpn = saved_configurations(device)
        self.assertEqual([(c["enabled"], c["onDemandEnabled"]) for c in dns], [(True, True)])
        self.assertEqual([c["enabled"] for c in vpn], [False])

        app.type("wait-for newVpnButtonView 10", "tap newVpnButtonView",
                 "wait-for vpnActionButton 10", "show",
                 "tap vpnActionButton", "wait-for closeButton 30", "tap closeButton",
                 "wait-for Connected 10", "show")
        r = app.finish()
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        stopped, connected = shows(r["out"])
        self.assertEqual(label(stopped, "vpnStatusButton"), "Not Connected", stopped)
        self.assertIn("vpnActionButton ImageView image=vpnNotConnected", stopped)
        self.assertEqual(label(connected, "vpnStatusButton"), "Connected", connected)
        self.assertEqual(len(engines(self.world)), 1)
        self.assertEqual(len(tunnels(self.world)), 1)
        dns, vpn = saved_configurations(device)
        self.assertEqual([c["enabled"] for c in vpn], [True])
        self.assertEqual([c["enabled"] for c in dns], [False])


if __name__ == "__main__":
    unittest.main()


class RemovedConfigurationTest(OneServerTest):
    def test_a_tunnel_whose_configuration_another_writer_removed_is_stopped_at_the_next_start(self):
        device = os.path.join(self.data.name, "device")
        app = worldtest.Session(self.world, device, self.data.name)
        self.addCleanup(app.input.close)
        self.connect(app)
        app.type("quit")
        r = app.finish()
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        # The extension outlives the app, as on the phone.
        self.assertEqual(len(engines(self.world)), 1)
        # Another writer of the system's file leaves the configuration out: nothing that knows
        # the configuration is left to stop its tunnel, but the system's record of it.
        path = os.path.join(device, PREFERENCES)
        with open(path, "rb") as f:
            stored = plistlib.load(f)
        extension = worldtest.build_setting("kExtensionBundleIdentifier")
        stored["configurations"] = [
            c for c in stored["configurations"]
            if c.get("protocol", {}).get("providerBundleIdentifier") != extension]
        with open(path, "wb") as f:
            plistlib.dump(stored, f, fmt=plistlib.FMT_BINARY)
        r = self.velquor_run("boot.txt")
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        eventually(self, lambda: not engines(self.world) and not tunnels(self.world),
                   "the tunnel of a removed configuration runs on")

