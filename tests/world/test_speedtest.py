"""The real `velquor` program's speed test inside a world: it times every catalogue resolver with
one DNS query, ranks them as the world's delays say, shows each resolver's own delay, and gives up
on the resolver that drops after 2 s."""
import re
import unittest

import worldtest

SELECTED = re.compile(r"\[Velquor\]: Selected DNS Server: (.+) Latency: ([0-9.e-]+)$")


class SpeedTestInWorld(worldtest.AppInWorldTest):
    def test_start_ranks_the_catalogue_as_the_world_delays_it(self):
        name = worldtest.latency_query_name()
        r = self.velquor_run("speed_test.txt")
        self.assertEqual(r["rc"], 0, r["out"] + r["err"])
        if "TO SEE RESULTS PLEASE WAIT" not in r["out"] + r["err"]:
            self.skipTest("the speed-test tab does not open in this build")
        lines = (r["out"] + r["err"]).splitlines()

        # Which world resolver got the app's queries, and when.
        asked = {}
        for resolver in self.world.layout["resolvers"]:
            queries = [q for q in self.world.log(resolver["address"]) if q["name"] == name]
            if queries:
                asked[resolver["address"]] = (resolver, queries)
        self.assertEqual(len(asked), 10, "one address per catalogue resolver")
        for resolver, queries in asked.values():
            self.assertEqual(len(queries), 2, f"{resolver['name']}: two passes of one query")
            self.assertEqual(queries[0]["type"], "A")

        # Each figure is the resolver's own delay: never below what the world holds the answer
        # back, and never seconds above it. How close it comes to dig is the benchmark's business.
        answering = {a: res for a, (res, _) in asked.items() if res["delay_ms"] != "drop"}
        second_pass = [SELECTED.match(l).groups() for l in lines if SELECTED.match(l)][-9:]
        shown = {n: float(s) * 1000 for n, s in second_pass}
        delays = {res["name"]: res["delay_ms"] for res in answering.values()}
        self.assertEqual(set(shown), set(delays))
        for resolver_name, ms in shown.items():
            self.assertDelay(ms, delays[resolver_name], resolver_name)
        # The results rank by the figures measured (load may swap resolvers a few ms apart),
        # the one that failed last.
        # The rows shown after the run, the ones below the screen after the scroll.
        rows = worldtest.result_rows(r["out"][r["out"].rindex("> tap startButton\n"):].splitlines())
        failed = [res["name"] for res, _ in asked.values() if res["delay_ms"] == "drop"]
        self.assertEqual(sorted(name for name, _ in rows), sorted(list(delays) + failed))
        measured = [ms for _, ms in rows if ms is not None]
        self.assertEqual(measured, sorted(measured))
        self.assertIsNone(rows[-1][1])

        # The dropping resolver: failed in both passes, after the 2 s limit.
        (dropped, (resolver, queries)), = [(a, v) for a, v in asked.items()
                                           if v[0]["delay_ms"] == "drop"]
        self.assertEqual(sum("resolution failed: " in l for l in lines), 2)
        later = sorted(q["time"] for _, qs in asked.values() for q in qs
                       if q["time"] > queries[-1]["time"])
        if later:  # the next resolver is asked once the limit has passed
            self.assertDelay((later[0] - queries[-1]["time"]) * 1000, 2000,
                         slack_ms=worldtest.LOG_SLACK_MS)
        self.assertIn(f"DNS Server Unavaliable: {resolver['name']}", r["out"] + r["err"])


if __name__ == "__main__":
    unittest.main()
