"""Runs inside a world for the tests: reads JSON requests on stdin, one a line, and answers each.

A request {"cmds": [[argv...], ...], "timeout": s, "input": text} runs the commands side by side and
answers {"results": [{"rc", "out", "err", "seconds"}, ...]}. End of input ends the agent and with
it the world, so a test that dies leaves nothing behind.
"""
import json
import os
import subprocess
import sys
import threading
import time


def run_one(argv, timeout, stdin, result):
    start = time.monotonic()
    try:
        r = subprocess.run(argv, input=stdin, capture_output=True, text=True, timeout=timeout)
        result.update(rc=r.returncode, out=r.stdout, err=r.stderr)
    except subprocess.TimeoutExpired as e:
        # What it printed before it was stopped comes as bytes, whatever `text` asked for.
        def text(output):
            return output.decode(errors="replace") if isinstance(output, bytes) else output or ""
        result.update(rc=None, out=text(e.stdout),
                      err=text(e.stderr) + f"\ntimed out after {timeout} s")
    result["seconds"] = time.monotonic() - start


def main():
    print(json.dumps({"state": os.environ["VELQUOR_WORLD"]}), flush=True)
    for line in sys.stdin:
        req = json.loads(line)
        results = [{} for _ in req["cmds"]]
        threads = [threading.Thread(target=run_one, args=(argv, req.get("timeout", 30),
                                                           req.get("input"), res))
                   for argv, res in zip(req["cmds"], results)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        print(json.dumps({"results": results}), flush=True)


if __name__ == "__main__":
    main()
