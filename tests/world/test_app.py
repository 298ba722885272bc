"""The real `velquor` program inside a world: applying a resolver points the whole device's
resolver at it, for other programs too (getent), and STOP points it back at the default."""
import os
import time
import unittest
import uuid

import worldtest


class AppDnsTest(worldtest.AppInWorldTest):
    def setUp(self):
        super().setUp()
        self.default = self.world.layout["device"]["resolver"]

    def velquor(self, script):
        """Runs the app on the test's device; returns once the stub has taken what it set."""
        log = self.world.read("dnsmasq.log") or ""
        r = self.velquor_run(script)
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        self.assertIn("DNS forwarding: ", r["err"])
        deadline = time.monotonic() + 10
        while "using nameserver" not in (self.world.read("dnsmasq.log") or "")[len(log):]:
            self.assertLess(time.monotonic(), deadline, "the stub did not reload its servers")
            time.sleep(0.05)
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

    def check_applied(self, script, addresses):
        out = self.velquor(script)["err"]
        self.assertIn("names under 1541 domains to " + ", ".join(addresses), out)
        # After a reload the stub asks every server of the domain, the first one included.
        reached = self.lookup("com")
        self.assertIn(addresses[0], reached)
        self.assertLessEqual(reached, set(addresses))
        # Names outside the rule's domains stay with the default resolver.
        self.assertEqual(self.lookup("example"), {self.default})

    def check_road(self, apply_script, addresses, reboot=False):
        self.check_applied(apply_script, addresses)
        if reboot:
            # A device that starts in a fresh network applies what it saved before.
            self.world.close()
            self.world = worldtest.World()
            self.check_applied("boot.txt", addresses)

        out = self.velquor("stop.txt")["err"]
        self.assertIn("every name to the default resolver " + self.default, out)
        self.assertEqual(self.lookup("com"), {self.default})

    def test_catalogue_resolver_kept_across_a_start_then_stop(self):
        self.check_road("apply_cloudflare.txt", ["1.1.1.1", "1.0.0.1"], reboot=True)

    def test_typed_resolver_then_stop(self):
        self.check_road("apply_typed.txt", ["9.9.9.9", "149.112.112.112"])


if __name__ == "__main__":
    unittest.main()
