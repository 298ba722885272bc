"""The real `velquor` program inside a world: applying a resolver points the whole device's
resolver at it, for other programs too (getent), and STOP points it back at the default."""
import unittest

import worldtest


class AppDnsTest(worldtest.AppInWorldTest):
    def setUp(self):
        super().setUp()
        self.default = self.world.layout["device"]["resolver"]

    def check_applied(self, script, addresses):
        out = self.velquor_applying(script)["err"]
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

        out = self.velquor_applying("stop.txt")["err"]
        self.assertIn("every name to the default resolver " + self.default, out)
        self.assertEqual(self.lookup("com"), {self.default})

    def test_catalogue_resolver_kept_across_a_start_then_stop(self):
        self.check_road("apply_cloudflare.txt", ["1.1.1.1", "1.0.0.1"], reboot=True)

    def test_typed_resolver_then_stop(self):
        self.check_road("apply_typed.txt", ["9.9.9.9", "149.112.112.112"])


if __name__ == "__main__":
    unittest.main()
