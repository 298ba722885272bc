"""What the world campaigns (kill_campaign.py, link_campaign.py) share: their options, and running
the campaign's own script again inside a fresh world, where it does its work."""
import argparse
import os
import random
import subprocess
import sys

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
WORLD = os.path.join(REPO, "tools", "world", "world")


def options(doc, count, default):
    """The parser of a campaign counting `count` (rounds, events); --inside is the world's side."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument(f"--{count}", type=int, default=default)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    return parser


def in_world(name, script, args, count, world=None, extra=()):
    """Runs `script` with the same options inside a fresh world (`world`: a world file, else the
    default); returns its exit code. Chooses and prints the seed, so a run can be repeated.
    Where no world can be made, `world run` says why and exits 77 (skipped, for CTest)."""
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print(f"{name}: {getattr(args, count)} {count}, seed {seed}", flush=True)
    settings = os.path.join(args.build, "generated", "world-settings.json")
    return subprocess.call([WORLD, "run", "--settings", settings] +
                           (["--world", world] if world else []) +
                           ["--", sys.executable, os.path.abspath(script), "--inside",
                            f"--{count}", str(getattr(args, count)), "--seed", str(seed),
                            "--build", args.build, *extra])
