"""Programs of the app's tests run inside the default world: the image loader's table against the
world's service, and the server list screen with every flag from the service."""
import os
import unittest

import worldtest


class ScreensInWorldTest(unittest.TestCase):
    def setUp(self):
        worldtest.need_root(self)
        self.world = worldtest.World()
        self.addCleanup(lambda: self.world.close())

    def run_program(self, variable, *env):
        program = os.environ.get(variable)
        if not program or not os.access(program, os.X_OK):
            self.fail(f"no test program in {variable} (build it)")
        r = self.world.run("env", *env, program, timeout=90)
        self.assertEqual(r["rc"], 0, r["out"][-6000:] + r["err"][-2000:])
        self.assertIn("PASSED", r["out"])

    def test_image_loader_table_against_the_service(self):
        host = worldtest.settings()["server_list_host"]
        self.run_program("REMOTE_IMAGE_TESTS", f"VELQUOR_IMAGE_BASE=https://{host}")
        requests = self.world.read("http.jsonl") or ""
        for path in ("/test/image.png", "/test/image.jpg", "/test/truncated.jpg",
                     "/test/missing.png", "/test/slow.png"):
            self.assertIn(f'"path": "{path}"', requests)

    def test_server_list_screen_shows_every_flag(self):
        self.run_program("SCREENS_WORLD_TESTS")
        requests = self.world.read("http.jsonl") or ""
        self.assertIn("/flags/", requests)


if __name__ == "__main__":
    unittest.main()
