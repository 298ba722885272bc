"""The tunnel follows the device's network, through the real `velquor` program in a world, on the
real clock: the link drops and comes back, the device moves to its cellular uplink, and the
tunnel carries traffic again soon after, the page saying "Connected" all along; a path gone past
the tunnel's bound ends it as "Not Connected" with the reason logged; a resolver applied before
a drop is still in force after it. Times from the link's return to the first answer through the
tunnel are printed, not asserted (the deadline is a guard against a dead tunnel)."""
import os
import re
import sys
import time
import unittest

import worldtest
from test_system_state import engines, eventually, tunnels
from test_vpn import CONNECTED, DISCONNECTED, REASSERTING, label, shows, statuses

# Answers through the tunnel only: the server's service on its tunnel address.
TUNNEL_SERVICE = ("198.18.1.1", 7)
# A guard: a tunnel that does not carry traffic this long after its link is back is dead.
RESUME_GUARD = 30
# The provider's bound on a path that stays gone (the tunnel package's own constant).
PATH_GONE_BOUND = 40
# Tries the service every 0.1 s, each try given 0.5 s, and prints the seconds until it answered.
PROBE = (f"import socket, sys, time\n"
         f"start = time.monotonic()\n"
         f"while time.monotonic() - start < {RESUME_GUARD}:\n"
         f"    try:\n"
         f"        s = socket.create_connection({TUNNEL_SERVICE!r}, timeout=0.5)\n"
         f"        if s.recv(100).startswith(b'hello from'):\n"
         f"            print(f'{{time.monotonic() - start:.2f}}'); sys.exit(0)\n"
         f"    except OSError:\n"
         f"        pass\n"
         f"    time.sleep(0.1)\n"
         f"sys.exit(1)\n")


class NetworkPathTest(worldtest.AppInWorldTest):
    def world_file(self):
        return worldtest.servers_world(self.data.name, {"country": "USA", "is_free": True,
                                                        "address": "203.0.113.101",
                                                        "echo_ms": 30, "openvpn": True})

    def link(self, state):
        r = self.world.run(worldtest.TOOL, "link", state)
        self.assertEqual(r["rc"], 0, r["err"])
        return r["out"]

    def link_back(self, state="up"):
        """Brings the link back and returns the seconds until the tunnel answered again."""
        r = self.world.sh(f"{worldtest.TOOL} link {state} >/dev/null && "
                          f"{sys.executable} -c \"$PROBE\"".replace(
                              "$PROBE", PROBE.replace('"', '\\"')), timeout=RESUME_GUARD + 30)
        self.assertEqual(r["rc"], 0, "no answer through the tunnel after the link came back\n" +
                         r["err"] + self.session.output()[-3000:])
        return float(r["out"])

    def watch_page(self, seconds):
        """Looks at the VPN page about every half second for `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.session.type("show")
            time.sleep(0.5)

    def page_states(self, since):
        """What the VPN page's status said in each `show` after output offset `since`."""
        return [label(s, "vpnStatusButton") for s in shows(self.session.output()[since:])]

    def connect(self, fresh=True):
        self.session = worldtest.Session(self.world, self.device, self.data.name)
        self.addCleanup(self.session.input.close)
        if fresh:
            # A first launch: consent, then the one-time popup announcing the VPN.
            self.session.type("wait-for acceptButton 5", "tap acceptButton",
                              "wait-for closeButton 5", "tap closeButton")
        self.session.type(
            "wait-for newVpnButtonView 10", "tap newVpnButtonView",
            "wait-for serverListButton 10", "tap serverListButton", 'wait-for "USA - fast" 20',
            "tap USA - fast", "wait-for vpnActionButton 10", "tap vpnActionButton",
            "wait-for closeButton 30", "tap closeButton", "wait-for Connected 10")
        self.session.until("^Connected can be tapped$")

    def setUp(self):
        super().setUp()
        self.device = os.path.join(self.data.name, "device")

    def drop(self, seconds, back="up"):
        """Takes the link down for `seconds` (or switches uplink, `back` naming it, without a gap
        when `seconds` is 0), watching the page; returns (seconds to traffic, page states)."""
        since = len(self.session.output())
        if seconds:
            self.link("down")
            self.watch_page(seconds)
        resumed = self.link_back(back)
        self.watch_page(1)
        return resumed, self.page_states(since)

    def test_drops_and_a_switch_to_cellular_resume_the_tunnel(self):
        # The DNS side first (a VPN connect disables the DNS configuration): a resolver applied
        # before a drop takes the device's lookups after it.
        self.velquor_applying("apply_cloudflare.txt")
        cloudflare = {"1.1.1.1", "1.0.0.1"}
        self.assertLessEqual(self.lookup("com"), cloudflare)
        self.link("down")
        time.sleep(2)
        self.link("up")
        asked = self.lookup("com")
        self.assertTrue(asked and asked <= cloudflare, asked)

        self.connect(fresh=False)
        resumed = {}
        for seconds in (2, 10):
            resumed[seconds], pages = self.drop(seconds)
            # Never "Not Connected" for a tunnel that resumes (the page keeps its connected
            # display while the system says reasserting).
            self.assertTrue(pages, "the page was never looked at")
            self.assertEqual(set(pages), {"Connected"}, pages)
        # Wi-Fi to cellular without a gap: another address and gateway for the device.
        resumed["cellular"], pages = self.drop(0, back="cellular")
        self.assertEqual(set(pages), {"Connected"}, pages)
        route = self.world.sh("ip -o route get 203.0.113.101")["out"]
        self.assertIn("dev wwan0", route)
        server_log = self.world.sh(f"cat {self.world.state}/vpn/*/server.log")["out"]
        self.assertIn("100.64.0.2", server_log)
        print(f"seconds from the link's return to traffic through the tunnel: {resumed}",
              file=sys.stderr)

        r = self.session.finish()
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        seen = statuses(r["out"])
        # Each change of path was a reassertion, never an end of the tunnel.
        self.assertGreaterEqual(seen.count(REASSERTING), 3, seen)
        self.assertNotIn(DISCONNECTED, seen[seen.index(CONNECTED):], seen)
        self.assertEqual(len(engines(self.world)), 1)

    def test_a_long_drop_resumes_and_a_path_gone_past_the_bound_ends_the_tunnel(self):
        self.connect()
        resumed, pages = self.drop(25)
        self.assertEqual(set(pages), {"Connected"}, pages)
        print(f"seconds from the link's return to traffic through the tunnel: {resumed}",
              file=sys.stderr)

        since = len(self.session.output())
        self.link("down")
        self.session.until(f"^VPNStatusDidChange: {DISCONNECTED}$", limit=PATH_GONE_BOUND + 60)
        self.session.type("show")
        self.session.until("^> show$")
        self.link("up")
        r = self.session.finish()
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        pages = [label(s, "vpnStatusButton") for s in shows(r["out"][since:])]
        self.assertEqual(pages[-1], "Not Connected", pages)
        self.assertIn("VPN: why the tunnel ended: The tunnel ended: the network was gone for "
                      f"longer than {PATH_GONE_BOUND} s", r["out"] + r["err"])
        eventually(self, lambda: not engines(self.world) and not tunnels(self.world),
                   "the tunnel runs on after it ended")
        # Its server's route is the system's, and went with it.
        self.assertNotIn("203.0.113.101", self.world.sh("ip route show")["out"])


if __name__ == "__main__":
    unittest.main()
