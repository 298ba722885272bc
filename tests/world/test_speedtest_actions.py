"""The real `velquor` program's speed-test results inside a world: a tapped row applies its
resolver to the whole device, and the user's own resolver is probed through the popup, joins the
results and the stored lists when it answers, and ends in the toast, storing nothing, when it
never does."""
import re
import unittest

import worldtest


def between(out, first, last):
    """The lines of the output after the command `first` up to the command `last`."""
    start = out.index(f"> {first}\n")
    return out[start:out.index(f"> {last}\n", start)].splitlines()


class SpeedTestActionsInWorld(worldtest.AppInWorldTest):
    def resolver(self, address):
        (found,) = [r for r in self.world.layout["resolvers"] if r["address"] == address]
        return found

    def test_tapping_a_result_row_applies_its_resolver(self):
        r = self.velquor_applying("speed_test_apply.txt")
        self.assertIn("tapped DNS.Watch", r["out"])
        self.assertIn("names under 1541 domains to 84.200.69.80, 84.200.70.40", r["err"])
        # The device's own lookups now reach the tapped resolver through the stub.
        reached = self.lookup("com")
        self.assertIn("84.200.69.80", reached)
        self.assertLessEqual(reached, {"84.200.69.80", "84.200.70.40"})
        self.assertEqual(self.lookup("example"), {self.world.layout["device"]["resolver"]})

    def test_an_own_resolver_that_answers_joins_the_results_and_the_lists(self):
        name = worldtest.latency_query_name()
        address = "8.8.4.4"
        r = self.velquor_run("speed_test_custom.txt")
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        out = r["out"]

        # The probe asked the resolver itself (the speed test only asks each entry's first
        # address, 8.8.8.8 for Google DNS).
        probes = [q for q in self.world.log(address) if q["name"] == name]
        self.assertGreaterEqual(len(probes), 2)
        self.assertTrue(all(q["answered"] for q in probes))

        # The results: the new entry among them, at the place its figure (the echo's) gives it.
        rows = worldtest.result_rows(between(out, "show", "tap newVelquorView"))
        self.assertEqual(len(rows), 11, rows)
        figures = dict(rows)
        echo_ms = self.resolver(address).get("echo_ms", self.resolver(address)["delay_ms"])
        # The echo client stamps its start once the send has been reported back on the run loop,
        # so a stalled loop can shorten the figure as a busy machine lengthens it: only the upper
        # side is the world's to check; how close it comes is the benches' business.
        self.assertGreaterEqual(figures["World Google"], 0)
        self.assertLessEqual(figures["World Google"], echo_ms + worldtest.LOAD_ALLOWANCE_MS)
        measured = [ms for _, ms in rows if ms is not None]
        self.assertEqual(measured, sorted(measured))
        self.assertEqual(rows[-1], ("SafeDNS", None))

        # The DNS tab's drop-down lists it right after the manual entry.
        listed = re.findall(r"^\s+(.+) CustomDropDownCell$",
                            out[out.rindex("> show\n"):], re.M)
        self.assertEqual(listed[:3], ["Custom DNS (Enter manually)", "World Google", "Google DNS"])

        # The stored lists, read with plistlib.
        stored = self.stored_defaults()
        (own,) = stored["customDnsServerArray"]
        self.assertEqual((own["name"], own["endPointFirst"], own["endPointSecond"]),
                         ("World Google", address, ""))
        self.assertAlmostEqual(own["latency"] * 1000, figures["World Google"], delta=1)
        self.assertEqual(stored["dnsNameArray"][:3], listed[:3])
        self.assertEqual(stored["dnsServerArray"][1], own)
        self.assertEqual(len(stored["dnsServerArray"]), len(stored["dnsNameArray"]))

    def test_an_own_resolver_that_never_answers_ends_in_the_toast_and_stores_nothing(self):
        name = worldtest.latency_query_name()
        address = "195.46.39.40"
        self.assertEqual(self.resolver(address)["delay_ms"], "drop")
        r = self.velquor_run("speed_test_custom_drop.txt")
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        out = r["out"]

        # Two queries, the second once the first's 2 s had passed; then the toast, with the popup
        # still open.
        probes = [q for q in self.world.log(address) if q["name"] == name]
        self.assertEqual(len(probes), 2, probes)
        self.assertFalse(any(q["answered"] for q in probes))
        self.assertDelay((probes[1]["time"] - probes[0]["time"]) * 1000, 2000,
                         slack_ms=worldtest.LOG_SLACK_MS)
        self.assertIn('phone: toast "DNS Connection Unsuccessful"',
                      between(out, "tap okButton", "wait-text 10 --gone popUpView"))
        self.assertEqual(out.count("phone: toast"), 1)

        # Nothing of it is kept: not in the results, not in the stored lists.
        self.assertNotIn("Silent", out[out.rindex("> show\n"):])
        stored = self.stored_defaults()
        self.assertNotIn("customDnsServerArray", stored)
        self.assertNotIn("Silent", stored["dnsNameArray"])
        self.assertNotIn("Silent", [s["name"] for s in stored["dnsServerArray"]])


if __name__ == "__main__":
    unittest.main()
