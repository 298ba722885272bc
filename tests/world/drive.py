"""Runs a program inside a world as a person at its prompt would: types the given commands, reads
what it writes until a line holds NEEDLE (or SECONDS pass), then types `quit`. Writes everything the
program wrote to stdout; exits with the program's exit code, or 3 when NEEDLE never came.

Usage: drive.py NEEDLE SECONDS COMMANDS -- PROGRAM ARGS...   (COMMANDS: one a line, in one text)
"""
import os
import selectors
import subprocess
import sys
import time


def main():
    split = sys.argv.index("--")
    needle, seconds, commands = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    proc = subprocess.Popen(sys.argv[split + 1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    proc.stdin.write(commands.encode() + b"\n")
    proc.stdin.flush()
    out, seen = b"", False
    deadline = time.monotonic() + seconds
    with selectors.DefaultSelector() as sel:
        sel.register(proc.stdout, selectors.EVENT_READ)
        while not seen and time.monotonic() < deadline:
            if not sel.select(max(0.0, deadline - time.monotonic())):
                continue
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                break
            out += chunk
            seen = needle.encode() in out
    try:
        proc.stdin.write(b"quit\n")
        proc.stdin.close()
    except BrokenPipeError:
        pass
    out += proc.stdout.read()
    rc = proc.wait()
    sys.stdout.buffer.write(out)
    sys.exit(rc if seen else 3)


if __name__ == "__main__":
    main()
