#!/usr/bin/env python3
"""tools/check_includes.py on a small planted tree: what it must flag and what it must let be."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                       "check_includes.py")

TABLE = """\
library system  <unistd.h> <sys/> Threads::Threads
library fmt     <fmt/>  fmt::fmt
library ssl     <openssl/>
library ssl     OpenSSL::Crypto
low       platform/low
high      platform/high   low fmt
settings  generated/velquor
app       Velquor/app     low high settings
"""


def plant(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def run(root):
    done = subprocess.run([sys.executable, CHECKER, "--root", root], capture_output=True,
                          text=True, timeout=60, check=False)
    return done.returncode, done.stdout + done.stderr


class CheckIncludesTest(unittest.TestCase):
    def test_flags_upward_and_sideways_includes_and_links_only(self):
        with tempfile.TemporaryDirectory() as root:
            plant(root, {
                "tools/layers.txt": TABLE,
                "tools/layers-exceptions.txt": "platform/low/Old.cpp: velquor/BuildSettings.h\n",
                "platform/low/A.h": "#pragma once\n",
                "platform/low/A.cpp": '#include "A.h"\n#include "low/A.h"\n#include <vector>\n',
                "platform/low/Up.cpp": '// #include "high/B.h" in a comment is fine\n'
                                       '#include "high/B.h"\n',
                "platform/low/Old.cpp": '#include "velquor/BuildSettings.h"\n',
                "platform/low/New.cpp": '#include "velquor/BuildSettings.h"\n',
                "platform/low/CMakeLists.txt":
                    "add_library(platform_low A.cpp)\n"
                    "target_link_libraries(platform_low PUBLIC # why\n  platform_high)\n"
                    "target_link_libraries(platform_low PRIVATE $<$<BOOL:${X}>:platform_high>)\n",
                "platform/high/B.h": '#pragma once\n#include "low/A.h"\n',
                "platform/high/CMakeLists.txt":
                    "target_link_libraries(platform_high PUBLIC platform_low fmt::fmt)\n",
                "Velquor/app/App.cpp": '#include "high/B.h"\n#include "velquor/BuildSettings.h"\n',
            })
            code, output = run(root)
            self.assertEqual(code, 1, output)
            self.assertIn('platform/low/Up.cpp:2: includes "high/B.h" (high)', output)
            self.assertIn('platform/low/New.cpp:1: includes "velquor/BuildSettings.h"', output)
            self.assertIn("platform/low/CMakeLists.txt:2: platform_low links platform_high", output)
            self.assertIn("platform/low/CMakeLists.txt:4: platform_low links platform_high", output)
            self.assertIn("4 fault(s)", output)
            for allowed in ("A.cpp", "Old.cpp", "B.h", "App.cpp", "high/CMakeLists"):
                self.assertNotIn(allowed + ":", output)

            os.remove(os.path.join(root, "platform/low/Up.cpp"))
            os.remove(os.path.join(root, "platform/low/New.cpp"))
            plant(root, {"platform/low/CMakeLists.txt": "add_library(platform_low A.cpp)\n"})
            code, output = run(root)
            self.assertEqual(code, 0, output)

    def test_libraries_from_outside_are_used_only_where_the_table_says(self):
        with tempfile.TemporaryDirectory() as root:
            plant(root, {
                "tools/layers.txt": TABLE,
                "platform/low/A.cpp": "#include <unistd.h>\n#include <sys/socket.h>\n"
                                      "#include <map>\n#include <fmt/format.h>\n",
                "platform/low/B.cpp": '#include "openssl/evp.h"\n#include <zlib.h>\n',
                "platform/high/C.cpp": "#include <fmt/format.h>\n#include <openssl/evp.h>\n",
                "platform/high/CMakeLists.txt":
                    "target_link_libraries(platform_high PUBLIC platform_low fmt::fmt\n"
                    "  Threads::Threads PRIVATE OpenSSL::Crypto ZLIB::ZLIB ${EXTRA} -lm)\n",
            })
            code, output = run(root)
            self.assertEqual(code, 1, output)
            for fault in ("platform/low/A.cpp:4: includes <fmt/format.h> (fmt); "
                          "low may use only: nothing",
                          'platform/low/B.cpp:1: includes "openssl/evp.h" (ssl)',
                          "platform/low/B.cpp:2: includes <zlib.h>, which no library",
                          "platform/high/C.cpp:2: includes <openssl/evp.h> (ssl); "
                          "high may use only: fmt, low",
                          "platform_high links OpenSSL::Crypto (ssl)",
                          "platform_high links ZLIB::ZLIB, which no library"):
                self.assertIn(fault, output)
            self.assertIn("6 fault(s)", output)

    def test_a_table_that_goes_round_or_names_unknown_units_is_refused(self):
        for table, said in (("a x/a b\nb x/b a\n", "goes round: a -> b -> a"),
                            ("a x/a nothing\n", "unknown unit nothing")):
            with tempfile.TemporaryDirectory() as root:
                plant(root, {"tools/layers.txt": table})
                code, output = run(root)
                self.assertEqual(code, 1, output)
                self.assertIn(said, output)


if __name__ == "__main__":
    unittest.main()
