#!/usr/bin/env python3
"""Drops the device's link for random lengths and switches it between its Wi-Fi and cellular
uplinks (tools/world `world link`) at random moments of a VPN connect, of a connected tunnel and
of a disconnect, with the app running in a world, and checks after each event:

  - a page that says "Connected" has a tunnel that carries traffic: the server's service, which
    answers only through the tunnel, answers within a guard of 30 s after the link is back (the
    time it took is recorded; a tunnel that never answers is a dead tunnel under "Connected");
  - a page that says "Not Connected" has no engine and no tunnel left;
  - a drop past the tunnel's bound (40 s) ends it, with the reason in the app's log.

  tools/link_campaign.py [--events N] [--seed S] [--build DIR] [--max-drop S] [--long-drops]

Needs root (worlds do). Prints one line per event and closes with the counts and the median
time from the link's return to traffic through the tunnel; exits 1 when an event disagreed.
Drops last up to --max-drop seconds (25); with --long-drops one in twenty outlasts the bound.
"""
import json
import os
import random
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import campaign

SERVER = {"country": "USA", "is_free": True, "address": "203.0.113.101", "echo_ms": 30,
          "openvpn": True}
TUNNEL_SERVICE = ("198.18.1.1", 7)
RESUME_GUARD = 30
PATH_GONE_BOUND = 40
SETUP = ["wait-for acceptButton 10", "tap acceptButton", "wait-for closeButton 10",
         "tap closeButton", "wait-text 30 config sha256", "wait-for newVpnButtonView 10",
         "tap newVpnButtonView", "wait-for vpnActionButton 10"]


def label(screen, name):
    found = re.search(rf"^\s*{re.escape(name)}(?:#1)? \w+ text=\"([^\"]*)\"", screen, re.M)
    return found.group(1) if found else None


def tunnel_answers(limit):
    """Seconds until the service behind the tunnel answered, or None within `limit`."""
    start = time.monotonic()
    while time.monotonic() - start < limit:
        try:
            with socket.create_connection(TUNNEL_SERVICE, timeout=0.5) as s:
                if s.recv(100).startswith(b"hello from"):
                    return time.monotonic() - start
        except OSError:
            pass
        time.sleep(0.1)
    return None


def link(state):
    subprocess.run([campaign.WORLD, "link", state], check=True, capture_output=True)


def engines():
    servers = set()
    vpn = os.path.join(os.environ["VELQUOR_WORLD"], "vpn")
    for slug in os.listdir(vpn):
        try:
            with open(os.path.join(vpn, slug, "openvpn.pid")) as f:
                servers.add(f.read().strip())
        except FileNotFoundError:
            pass
    out = subprocess.run(["pgrep", "-x", "openvpn"], capture_output=True, text=True).stdout
    return [pid for pid in out.split() if pid not in servers]


def tunnels():
    out = subprocess.run(["ip", "-o", "link", "show"], capture_output=True, text=True).stdout
    return re.findall(r"^\d+: (tun\w*)", out, re.M)


class App:
    """The app at its prompt, typed to through a pipe; it runs every line (--keep-going)."""

    def __init__(self, velquor, data):
        self.out_path = os.path.join(data, "app.out")
        self.out = open(self.out_path, "w")
        self.proc = subprocess.Popen(
            [velquor, "--data-dir", os.path.join(data, "device"), "--network", "up",
             "--keep-going"], stdin=subprocess.PIPE, stdout=self.out,
            stderr=subprocess.STDOUT, text=True)
        self.looks = 0

    def type(self, *lines):
        self.proc.stdin.write("".join(line + "\n" for line in lines))
        self.proc.stdin.flush()

    def output(self):
        with open(self.out_path, errors="replace") as f:
            return f.read()

    def look(self):
        """The screen as `show` prints it now."""
        self.looks += 1
        marker = f"look {self.looks}"
        self.type("show", f"wait-text 0 {marker}")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            text = self.output()
            end = text.rfind(f"> wait-text 0 {marker}")
            if end >= 0:
                return text[text.rfind("> show\n", 0, end):end]
            time.sleep(0.05)
        raise RuntimeError("the app stopped answering:\n" + self.output()[-2000:])

    def settle(self, limit=90):
        """Closes result screens and waits until the page has settled on "Connected" or "Not
        Connected" (no engine left for the latter); returns what the page says."""
        deadline = time.monotonic() + limit
        while True:
            screen = self.look()
            for button in ("closeButton", "maybeLaterButton"):
                if re.search(rf"^\s*{button}(?:#1)? ", screen, re.M):
                    self.type(f"tap {button}")
                    break
            else:
                # The connect's ticks show "Connected" in orange over a "connecting" button: only
                # the button's own image says the page has settled.
                status = label(screen, "vpnStatusButton")
                image = re.search(r"^\s*vpnActionButton \w+ image=(\w+)", screen, re.M)
                image = image.group(1) if image else None
                if (status, image) == ("Connected", "vpnConnected") or \
                        ((status, image) == ("Not Connected", "vpnNotConnected") and not engines()):
                    return status
            if time.monotonic() > deadline:
                return status
            time.sleep(0.5)

    def wait_for(self, pattern, since, limit):
        """Waits, at most `limit` seconds, for a line matching `pattern` after offset `since`."""
        deadline = time.monotonic() + limit
        while not re.search(pattern, self.output()[since:], re.M):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.1)
        return True

    def quit(self):
        self.type("quit")
        self.proc.stdin.close()
        self.proc.wait(60)
        self.out.close()


class Campaign:
    def __init__(self, velquor, rng, long_drops, max_drop):
        self.rng, self.long_drops, self.max_drop = rng, long_drops, max_drop
        self.data = tempfile.mkdtemp(prefix="velquor-link-")
        self.app = App(velquor, self.data)
        self.uplink = "wifi"
        self.times = []

    def tap_action(self):
        self.app.type("wait-for vpnActionButton 30", "tap vpnActionButton")

    def event(self, phase):
        """Runs one event in `phase`; returns what happened. The link is back when it returns."""
        if phase in ("connect", "disconnect"):
            self.tap_action()
            time.sleep(self.rng.uniform(0, 6 if phase == "connect" else 2))
        if self.rng.random() < 0.3:
            self.uplink = "cellular" if self.uplink == "wifi" else "wifi"
            link(self.uplink)
            return f"switch to {self.uplink}"
        if self.long_drops and self.rng.random() < 0.05:
            seconds = PATH_GONE_BOUND + 5
        else:
            seconds = self.rng.uniform(0.5, self.max_drop)
        link("down")
        time.sleep(seconds)
        link("up")
        return f"drop {seconds:.1f} s"

    def check(self, status, probe, dropped_past_bound, log_from):
        if status == "Connected":
            probe.join()
            if probe.answered is None:
                return ["DEAD TUNNEL under \"Connected\""]
            self.times.append(probe.answered)
            return []
        problems = []
        if engines() or tunnels():
            problems.append(f"\"{status}\" with engines {engines()} and tunnels {tunnels()}")
        if dropped_past_bound and status == "Not Connected" and \
                "the network was gone for longer than" not in self.app.output()[log_from:]:
            problems.append("ended past the bound without the reason in the log")
        return problems

    def run(self, count):
        self.app.type(*SETUP)
        failed = dead = 0
        for number in range(1, count + 1):
            began = time.monotonic()
            status = self.app.settle()
            phase = self.rng.choice(["connect", "connected", "disconnect"])
            if phase == "connected" and status != "Connected":
                since = len(self.app.output())
                self.tap_action()
                self.app.wait_for("^VPNStatusDidChange: [13]$", since, 60)
                status = self.app.settle()
            if phase == "disconnect" and status != "Connected":
                phase = "connect"
            if phase == "connect" and status == "Connected":
                phase = "connected"
            log_from = len(self.app.output())
            what = self.event(phase)
            # A tapped connect or disconnect runs its course first (the disconnect waits for the
            # page's ticks before it stops the tunnel); the checks read where it ended.
            if phase == "disconnect":
                self.app.wait_for("^VPNStatusDidChange: 1$", log_from, 60)
            elif phase == "connect":
                self.app.wait_for("^VPNStatusDidChange: [13]$", log_from, 60)
            # Probed from the link's return on, whatever the page will say.
            probe = threading.Thread(target=lambda: setattr(probe, "answered",
                                                            tunnel_answers(RESUME_GUARD)))
            probe.answered = None
            probe.start()
            past = what.startswith("drop") and float(what.split()[1]) > PATH_GONE_BOUND
            status = self.app.settle()
            problems = self.check(status, probe, past, log_from)
            probe.join()
            dead += any("DEAD" in p for p in problems)
            failed += bool(problems)
            verdict = "ok" if not problems else "DISAGREES: " + "; ".join(problems)
            shown = f", traffic {self.times[-1]:.2f} s after the link" \
                if status == "Connected" and not problems else ""
            print(f"event {number} {what} during {phase}: page {status!r}{shown}: {verdict} "
                  f"({time.monotonic() - began:.0f} s)", flush=True)
        self.app.quit()
        median = f"{statistics.median(self.times):.2f} s" if self.times else "none"
        print(f"{count - failed} passed, {failed} failed, {dead} dead tunnels under "
              f"\"Connected\"; median from link back to traffic through the tunnel {median} "
              f"over {len(self.times)} events", flush=True)
        return failed


def main():
    parser = campaign.options(__doc__, "events", 10)
    parser.add_argument("--long-drops", action="store_true")
    parser.add_argument("--max-drop", type=float, default=25)
    args = parser.parse_args()
    if not args.inside:
        with open(os.path.join(campaign.REPO, "tools", "world", "default.json")) as f:
            layout = json.load(f)
        layout["servers"] = [SERVER]
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as world:
            json.dump(layout, world)
        try:
            return campaign.in_world("link campaign", __file__, args, "events", world.name,
                                     ["--max-drop", str(args.max_drop)] +
                                     (["--long-drops"] if args.long_drops else []))
        finally:
            os.unlink(world.name)
    velquor = os.path.join(args.build, "Velquor", "velquor")
    run = Campaign(velquor, random.Random(args.seed), args.long_drops, args.max_drop)
    return 1 if run.run(args.events) else 0


if __name__ == "__main__":
    sys.exit(main())
