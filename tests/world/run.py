#!/usr/bin/env python3
"""Runs world test modules verbosely: `run.py test_app [test_vpn ...]`. Where this machine can
make no world it runs none of them, says why on one line and exits 77, which CTest reports as
skipped (unittest alone would pass a run whose every test skipped)."""
import sys
import unittest

import worldtest

why = worldtest.host.unavailable()
if why:
    print(f"skipped: {why}")
    sys.exit(worldtest.host.CANNOT_RUN_HERE)
unittest.main(module=None, argv=[sys.argv[0], "-v", *sys.argv[1:]])
