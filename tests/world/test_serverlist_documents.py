"""The real `velquor` program against each test document of the service (tools/world/README.md):
a world per document, serving it as the list. What the app keeps shows in its graded lines (name,
quick, premium, a SHA-256 of the configuration); what it refuses shows in its console lines."""
import concurrent.futures
import hashlib
import json
import os
import re
import tempfile
import unittest

import worldtest

LINE = re.compile(r"^\[Velquor\]: Server (.+) ping (?:\d+|none) level \w+ quick (yes|no) "
                  r"premium (yes|no) config sha256 ([0-9a-f]{64})$", re.M)
SUCCESS = "Request Success : \n "
# The plain text of the "sixteen" document's configuration (tools/world/worldlib/content.py).
SIXTEEN = hashlib.sha256(b"client\ndev tun1\n").hexdigest()
FIRST = "the first server's configuration"


def skipped(index, key):
    return f'[Velquor]: Server list entry {index} skipped: no text "{key}"'


def left_out(name):
    return f"[Velquor]: Server {name} left out: its configuration could not be read"


# document: (names kept in order, configuration of each (FIRST or a digest), lines printed)
CASES = {
    "empty": ([], [], [SUCCESS + "[]"]),
    "germany": (["Germany", "Germany - 1", "Germany - 1 - 1"], [FIRST] * 3, [SUCCESS]),
    "suffix-first": (["A - 1", "A"], [FIRST] * 2, [SUCCESS]),
    "is-free": (["F1", "F2", "F3", "F4", "F5", "F6"], [FIRST] * 6, [SUCCESS]),
    "status-500": (None, None, [SUCCESS]),  # the normal list, as for status 200
    "not-array": ([], [], [SUCCESS, "[Fragvault]: Server Fetch Error: Response Nil"]),
    "broken": ([], [], ["The data couldn't be read because it isn't in the correct format"]),
    "huge": ([], [], ["The resource exceeds the maximum size."]),
    "missing-keys": (["Before", "After"], [FIRST] * 2,
                     [skipped(1, "country"), skipped(2, "flag_url_big"), skipped(3, "conf"),
                      skipped(4, "ip"), skipped(5, "ip")]),
    # A wrong key nearly always ends in bad padding (status -4304); the record is left out anyway.
    "wrong-key": (["Right key"], [FIRST], [left_out("Wrong key")]),
    "non-block": (["Whole blocks"], [FIRST],
                  ['"Error: Failed to crypt data. Status -4303"', left_out("Non block")]),
    "sixteen": (["Sixteen"], [SIXTEEN], [SUCCESS]),
    "wrapped": (["Wrapped"], [FIRST], [SUCCESS]),
}
PREMIUM = {"is-free": ["yes", "no", "no", "no", "no", "no"]}
# Replies that do not decode: nothing of them is printed.
UNDECODED = {"broken", "huge"}


def last_line(name):
    """The console line that ends the document's road: the graded lines, or the last one the
    case expects (its first line, for one that spans lines)."""
    names, _, lines = CASES[name]
    return "config sha256" if names is None or names else lines[-1].split("\n")[0].strip()


def run_document(name):
    """Runs the app once in a world that serves `name` as the list; returns what the test needs."""
    with tempfile.TemporaryDirectory(prefix="velquor-doc-") as scratch:
        world = worldtest.World(worldtest.service_world(scratch, list=name))
        try:
            servers = json.loads(world.read("world.json"))["servers"]
            first = world.read(f"vpn/{servers[0]['slug']}/client.ovpn")
            script = os.path.join(scratch, "script.txt")
            with open(os.path.join(worldtest.SCRIPTS, "server_list_short.txt")) as f, \
                    open(script, "w") as out:
                out.write(f.read() + f"wait-text 30 {last_line(name)}\nquit\n")
            r = world.run(worldtest.VELQUOR, "--data-dir", os.path.join(scratch, "device"),
                          "--network", "up", "--script", script, timeout=60)
        finally:
            world.close()
    return {"rc": r["rc"], "out": r["out"] + r["err"], "servers": servers,
            "first": hashlib.sha256(first.encode()).hexdigest()}


class ServerListDocumentsTest(unittest.TestCase):
    def setUp(self):
        worldtest.need_root(self)
        if not os.access(worldtest.VELQUOR, os.X_OK):
            self.fail(f"no velquor program at {worldtest.VELQUOR}")

    def test_each_document(self):
        # Worlds are independent: a few side by side keep the whole table within the time limit.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            runs = dict(zip(CASES, pool.map(run_document, CASES)))
        settings = worldtest.settings()
        for name, (names, configs, lines) in CASES.items():
            with self.subTest(document=name):
                run = runs[name]
                out = run["out"]
                self.assertEqual(run["rc"], 0, out)
                graded = LINE.findall(out)
                if names is None:
                    names = [s["country"] for s in run["servers"]]
                    configs = [None] * len(names)
                self.assertEqual([g[0] for g in graded], names, out)
                for (_, _, _, digest), config in zip(graded, configs):
                    if config is not None:
                        self.assertEqual(digest, run["first"] if config == FIRST else config)
                self.assertEqual([g[1] for g in graded],
                                 ["yes" if n in ("USA", "USA 2") else "no" for n in names])
                if name in PREMIUM:
                    self.assertEqual([g[2] for g in graded], PREMIUM[name])
                for line in lines:
                    self.assertIn(line, out)
                if name in UNDECODED:
                    self.assertNotIn(SUCCESS, out)
                for key in ("server_config_key", "server_config_iv"):
                    self.assertNotIn(settings[key], out)


if __name__ == "__main__":
    unittest.main()
