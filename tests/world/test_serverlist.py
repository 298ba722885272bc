"""The real `velquor` program inside the default world: it downloads the server list over HTTPS,
decrypts every configuration, pings the servers in list order and grades them. The app prints one
line per server once graded, with a SHA-256 of its configuration instead of the text."""
import hashlib
import json
import os
import re
import unittest

import worldtest

LINE = re.compile(r"^\[Velquor\]: Server (.+) ping (\d+|none) level (\w+) quick (yes|no) "
                  r"premium (yes|no) config sha256 ([0-9a-f]{64})$")


class ServerListTest(worldtest.AppInWorldTest):
    def test_list_is_downloaded_decrypted_pinged_and_graded(self):
        r = self.velquor_run("server_list.txt")
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        out = r["out"] + r["err"]
        graded = [LINE.match(line) for line in r["out"].splitlines()]
        graded = [m.groups() for m in graded if m]

        servers = json.loads(self.world.read("world.json"))["servers"]
        self.assertEqual([g[0] for g in graded], [s["country"] for s in servers], out)

        pings = [None if g[1] == "none" else int(g[1]) for g in graded]
        average = sum(p for p in pings if p is not None) / len(pings)
        for server, (name, ping, level, quick, premium, digest) in zip(servers, graded):
            with self.subTest(server=name):
                # The plain configuration is exactly the world's client configuration.
                config = self.world.read(f"vpn/{server['slug']}/client.ovpn")
                self.assertEqual(digest, hashlib.sha256(config.encode()).hexdigest())
                self.assertEqual(quick, "yes" if name in ("USA", "USA 2") else "no")
                self.assertEqual(premium, "yes" if server.get("is_free") == "false" else "no")
                if server["echo_ms"] == "drop":
                    self.assertEqual((ping, level), ("none", "signalNotFound"))
                    continue
                # A ping takes the responder's delay plus a little; how little is the echo
                # benchmark's business. The app stamps the start once the send has been reported
                # back on its run loop, so a stalled loop can shorten the figure as well as a
                # busy machine lengthens it: only the upper side is the world's to check.
                self.assertGreaterEqual(int(ping), 0)
                self.assertLessEqual(int(ping), server["echo_ms"] + worldtest.LOAD_ALLOWANCE_MS)
                self.assertEqual(level, "signalGood" if int(ping) < average else "signalGreat")

        requests = [line for line in (self.world.read("http.jsonl") or "").splitlines()
                    if "/vpn/list-v2.json" in line]
        self.assertEqual(len(requests), 1, requests)
        # Nothing secret reaches the output: no configuration text, key or vector.
        settings = worldtest.settings()
        self.assertNotIn("BEGIN CERTIFICATE", out)
        self.assertNotIn("remote ", out)
        for name, value in settings.items():
            if "key" in name.lower() or name.lower().endswith("iv"):
                self.assertNotIn(str(value), out)
        self.assertIn("Request Success : \n [[", out)


if __name__ == "__main__":
    unittest.main()
