"""The README's examples, taken from the README itself so they cannot drift from it: each
```velquor block runs as a script on a fresh device, and each `scripts/run.sh` line of a ```sh
block that runs a script runs as written (the program in place of the set-up wrapper, the demo's
data directory in a fresh one). Every script must run to its end: the program stops a script at
its first line that does not succeed."""
import os
import re
import shlex
import subprocess
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
VELQUOR = os.environ.get("VELQUOR", os.path.join(REPO, "build", "Velquor", "velquor"))


def blocks(kind):
    with open(os.path.join(REPO, "README.md")) as f:
        return re.findall(rf"^```{kind}\n(.*?)^```$", f.read(), re.M | re.S)


class ReadmeExamples(unittest.TestCase):
    def velquor(self, *args, cwd=REPO):
        r = subprocess.run([VELQUOR, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r.stdout

    def test_the_walks_run_as_written(self):
        walks = blocks("velquor")
        self.assertTrue(walks, "the README has a walk")
        for walk in walks:
            with self.subTest(walk=walk.splitlines()[0]), tempfile.TemporaryDirectory() as d:
                script = os.path.join(d, "walk.txt")
                with open(script, "w") as f:
                    f.write(walk)
                out = self.velquor("--data-dir", os.path.join(d, "device"), "--network", "up",
                                   "--script", script)
                # The DNS road ends on the main screen, connected through the chosen resolver.
                last = out[out.rindex("> show\n"):]
                self.assertIn('text="CONNECTED"', last)
                self.assertIn('text="(Cloudflare DNS)"', last)

    def test_the_run_lines_run_as_written(self):
        lines = [line for block in blocks("sh") for line in block.splitlines()
                 if line.startswith("scripts/run.sh ") and "--script" in line]
        self.assertTrue(lines, "the README runs a script")
        with tempfile.TemporaryDirectory() as d:
            for line in lines:
                with self.subTest(line=line):
                    args = [os.path.join(d, "device") if a.startswith("/tmp/velquor-demo") else a
                            for a in shlex.split(line.split("#")[0])[1:]]
                    self.velquor(*args)


if __name__ == "__main__":
    unittest.main()
