#!/usr/bin/env python3
"""Says how stale Velquor/startup-order.txt is: how many of the functions it orders the program
no longer has (renamed, removed, inlined). The link passes over those quietly, so this check is
where it shows; it fails once more than a tenth are gone: time to rerun scripts/startup_order.sh.

Usage: startup_order_check.py ORDER-FILE PROGRAM
"""
import subprocess
import sys

MOST_GONE = 0.10


def main(order_file, program):
    with open(order_file, encoding="utf-8") as f:
        ordered = [line.strip() for line in f if line.strip()]
    listed = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True,
                            check=True).stdout
    present = {line.split()[-1] for line in listed.splitlines() if line.strip()}
    gone = [name for name in ordered if name not in present]
    share = len(gone) / len(ordered) if ordered else 0
    print(f"startup order: {len(gone)} of {len(ordered)} functions are no longer in {program} "
          f"({share:.0%}; more than {MOST_GONE:.0%} fails)")
    for name in gone[:20]:
        print(f"  gone: {name}")
    if share > MOST_GONE:
        print("Rerun scripts/startup_order.sh (needs valgrind) and commit the new order.")
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    sys.exit(main(sys.argv[1], sys.argv[2]))
