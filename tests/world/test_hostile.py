"""The real `velquor` program against a hostile service: a downgrade to cleartext, a reply that
never ends, a body that would steer the terminal, flags that inflate to 200 MB. Each runs in a
world of its own; for the list, the app is driven as at its prompt until what it prints shows how
the download ended."""
import concurrent.futures
import json
import os
import re
import sys
import tempfile
import unittest

import worldtest

DRIVE = os.path.join(worldtest.HERE, "drive.py")
CONSENT = "wait-for acceptButton 5\ntap acceptButton"
GRADED = re.compile(r"^\[Velquor\]: Server .* ping ", re.M)
SUCCESS = "Request Success : \n "
# document: (what ends the download in the app's console, seconds to wait for it)
CASES = {
    "downgrade": ("a secure request was redirected to an insecure address", 30),
    # The speed floor gives the drip up after its 30 s window.
    "drip": ("The request timed out.", 90),
    "terminal": (SUCCESS, 30),
}


def run_hostile(name, needle=None, seconds=None):
    """Runs the app in a world serving `name` as the list (driven until `needle`), or, for
    "bomb", serving bombs as flags (the server list screen's script)."""
    service = {"flags": "bomb"} if name == "bomb" else {"list": name}
    with tempfile.TemporaryDirectory(prefix="velquor-hostile-") as scratch:
        world = worldtest.World(worldtest.service_world(scratch, **service))
        device = ["--data-dir", os.path.join(scratch, "device"), "--network", "up"]
        try:
            if needle:
                r = world.run(sys.executable, DRIVE, needle, str(seconds), CONSENT, "--",
                              worldtest.VELQUOR, *device, timeout=seconds + 30)
            else:
                r = world.run(worldtest.VELQUOR, *device, "--script",
                              os.path.join(worldtest.SCRIPTS, "server_list_flags.txt"),
                              timeout=90)
            requests = [json.loads(line) for line in (world.read("http.jsonl") or "").splitlines()]
        finally:
            world.close()
    return r, requests


class HostileServiceTest(unittest.TestCase):
    def setUp(self):
        worldtest.need_root(self)
        if not os.access(worldtest.VELQUOR, os.X_OK):
            self.fail(f"no velquor program at {worldtest.VELQUOR}")

    def test_hostile_list_service(self):
        names = [*CASES, "bomb"]
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(names)) as pool:
            runs = dict(zip(names, pool.map(lambda c: run_hostile(c, *CASES.get(c, ())), names)))

        with self.subTest("a redirect to http is refused, nothing goes in cleartext"):
            r, requests = runs["downgrade"]
            self.assertEqual(r["rc"], 0, r["out"])
            self.assertIn(CASES["downgrade"][0], r["out"])
            self.assertNotIn(SUCCESS, r["out"])
            self.assertIsNone(GRADED.search(r["out"]), r["out"])
            self.assertEqual([q for q in requests if q["scheme"] == "http"], [])

        with self.subTest("a reply sent a byte a second ends with the error road"):
            r, _ = runs["drip"]
            self.assertEqual(r["rc"], 0, r["out"])
            self.assertNotIn(SUCCESS, r["out"])
            self.assertIsNone(GRADED.search(r["out"]), r["out"])

        with self.subTest("a body's control characters are escaped, its lines cannot pass as "
                          "the shell's"):
            r, _ = runs["terminal"]
            out = r["out"]
            self.assertEqual(r["rc"], 0, out)
            self.assertIn("[Fragvault]: Server Fetch Error: Response Nil", out)
            self.assertIn(r"\u{1B}[31mred", out)
            self.assertIn(r"\u{9B}6n", out)
            for control in ("\x1b", "\x07", "\r", "\x9b"):
                self.assertNotIn(control, out)
            lines = out.splitlines()
            self.assertFalse([l for l in lines if l.startswith(("phone:", "> tap startButton"))],
                             out)
            self.assertIn(" phone: opened https://evil.test", lines)

        with self.subTest("flags that inflate far past their pixels are refused, not decoded"):
            r, requests = runs["bomb"]
            out = r["out"]
            self.assertEqual(r["rc"], 0, out + r["err"])
            self.assertTrue([q for q in requests if q["path"].startswith("/flags/")], requests)
            screens = out.split("> show\n")[1:]
            self.assertEqual(len(screens), 2, out)
            self.assertIn("screen ServerListVC", screens[-1], screens[-1])
            self.assertNotIn(" image=https://", "".join(screens))


if __name__ == "__main__":
    unittest.main()
