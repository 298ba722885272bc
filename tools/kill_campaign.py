#!/usr/bin/env python3
"""Kills the app with SIGKILL at random moments of a DNS apply or removal, of a VPN connect or
disconnect, of a DNS apply while the VPN runs (which stops its tunnel), and of an edit or a
deletion of an own DNS entry that is chosen or applied, inside a world, and checks after each
relaunch that nothing was lost or invented:

  - every property list under the device's directory parses (plistlib);
  - the DNS tab shows CONNECTED exactly when the system's saved DNS configuration in force (the
    first enabled and on demand, as the system forwards) applies a resolver, naming the entry
    whose name the configuration carries and showing the addresses its rule applies;
  - with nothing applied, the tab names an entry of the stored lists and shows its addresses,
    so that START applies what it shows;
  - the VPN page shows "Connected" exactly when the system's tunnel runs, a running tunnel's
    configuration is the one the system keeps enabled, and no engine runs without its extension,
    nor more than one;
  - no temporary file of a writer that is gone is left beside the files.

  tools/kill_campaign.py [--rounds N] [--seed S] [--build DIR]

Needs root (worlds do). Prints one line per round and a closing "N passed, N failed" line; exits
1 when a round disagreed. Before a relaunch it waits for the tunnel to settle (up, or no engine),
so no check races a transition the killed app had started.
"""
import glob
import os
import plistlib
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

import campaign


SETUP = """wait-for acceptButton 10
tap acceptButton
wait-for closeButton 10
tap closeButton
wait 6
quit
"""
# Each action taps once and stays long enough for the kill to land anywhere in its work.
DNS_ACTION = """wait-for startButton 10
tap startButton
wait 3
quit
"""
# A connect chooses the list's first server once the list is there: a tap before it would have no
# configuration to start.
VPN_CONNECT = """wait-for startButton 10
tap newVpnButtonView
wait-for serverListButton 10
tap serverListButton
wait-for generalView#2 20
tap generalView#2
wait-for vpnActionButton 10
tap vpnActionButton
wait 12
quit
"""
VPN_DISCONNECT = """wait-for startButton 10
tap newVpnButtonView
wait-for vpnActionButton 10
tap vpnActionButton
wait 12
quit
"""
LOOK = """wait-for startButton 10
wait 1
show
tap newVpnButtonView
wait 1
show
quit
"""
# The own entry the edit and deletion rounds work on, and the world's resolvers it moves between.
OWN = "Answer"
OWN_ADDRESSES = ["1.1.1.1", "9.9.9.9", "8.8.8.8"]
# Adds it on the Advanced tab (the popup probes it against the world's resolver first).
OWN_ADD = """wait-for startButton 10
tap newAdvancedView
wait-for addCustomDnsButton{card} 5
tap addCustomDnsButton{card}
type nameTextField {name}
type dnsV4TextField {address}
tap okButton
wait-text 20 Custom DNS Latency Time
wait-text 10 --gone popUpView
quit
"""
# Takes a resolver off, or puts the own entry on, without a kill.
DNS_STOP = """wait-for startButton 10
tap startButton
wait-text 10 DNS forwarding: every name to the default resolver
quit
"""
OWN_CHOOSE = """wait-for startButton 10
tap selectDnsButton
tap {name}
wait 2
quit
"""
# The edit changes the first card's first address; the kill lands in the probe, the re-apply of
# an applied entry, or after.
OWN_EDIT = """wait-for startButton 10
tap newAdvancedView
wait-for editButton 5
tap editButton
clear dnsV4TextField
type dnsV4TextField {address}
tap okButton
wait 8
quit
"""
OWN_DELETE = """wait-for startButton 10
tap newAdvancedView
wait-for removeButton 5
tap removeButton
wait-for acceptButton 5
tap acceptButton
wait 3
quit
"""
# Each action's script, the tap the kill follows, and the seconds after it within which the kill
# lands: past the end of the action's work.
ACTIONS = {"dns": (DNS_ACTION, "> tap startButton", 1.5),
           "vpn connect": (VPN_CONNECT, "> tap vpnActionButton", 9.0),
           "vpn disconnect": (VPN_DISCONNECT, "> tap vpnActionButton", 9.0),
           "edit": (OWN_EDIT, "> tap okButton", 6.0),
           "delete": (OWN_DELETE, "> tap acceptButton", 1.5)}
DEFAULTS = os.path.join("app", "Library", "Preferences", "com.velquor.app.plist")


def rule_servers(configuration):
    for rule in configuration.get("onDemandRules", []):
        for connection in rule.get("connectionRules", []):
            if connection.get("useDNSServers"):
                return connection["useDNSServers"]
    return []


def label(screen, name):
    found = re.search(rf"^\s*{re.escape(name)}(?:#1)? \w+ text=\"([^\"]*)\"", screen, re.M)
    return found.group(1) if found else None


def shows(output):
    return re.findall(r"^> show\n(.*?)(?=^> |\Z)", output, re.M | re.S)


class Campaign:
    def __init__(self, velquor, rng):
        self.velquor = velquor
        self.rng = rng
        self.data = tempfile.mkdtemp(prefix="velquor-kill-")
        self.device = os.path.join(self.data, "device")

    def script(self, text):
        path = os.path.join(self.data, "script.txt")
        with open(path, "w") as f:
            f.write(text)
        return path

    def command(self, text):
        return [self.velquor, "--data-dir", self.device, "--network", "up", "--script",
                self.script(text)]

    def run(self, text, timeout=60):
        return subprocess.run(self.command(text), capture_output=True, text=True, timeout=timeout)

    def setup(self):
        r = self.run(SETUP)
        if r.returncode != 0:
            sys.exit("kill campaign: the first launch failed:\n" + r.stdout + r.stderr)
        # A returning user: the rating prompt would take START's tap.
        path = os.path.join(self.device, DEFAULTS)
        with open(path, "rb") as f:
            store = plistlib.load(f)
        store["isRated"] = True
        with open(path, "wb") as f:
            plistlib.dump(store, f, fmt=plistlib.FMT_BINARY)

    def act_and_kill(self, kind, **fill):
        """Runs the action and kills the app at a random moment after its tap."""
        script, tap, window = ACTIONS[kind]
        script = script.format(**fill)
        proc = subprocess.Popen(self.command(script),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        delay = self.rng.uniform(0, window)
        deadline = time.monotonic() + 30
        for line in proc.stdout:
            if line.rstrip("\n") == tap or time.monotonic() > deadline:
                break
        time.sleep(delay)
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        proc.stdout.close()
        return delay

    # --- What the system has ------------------------------------------------------------------

    def configurations(self):
        path = os.path.join(self.device, "system", "vpn", "preferences.plist")
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            return plistlib.load(f)["configurations"]

    def applied_dns(self):
        """The system's saved DNS configuration in force, else None: the first enabled and on
        demand whose rule names DNS servers, as the system forwards."""
        for c in self.configurations():
            if c.get("localizedDescription") == "Velquor" and c.get("enabled") \
                    and c.get("onDemandEnabled") and rule_servers(c):
                return c
        return None

    def stored(self):
        """The app's standard store, its resolver lists decoded."""
        with open(os.path.join(self.device, DEFAULTS), "rb") as f:
            store = plistlib.load(f)
        return {k: plistlib.loads(v) if isinstance(v, bytes) and v.startswith(b"bplist") else v
                for k, v in store.items()}

    def engines(self):
        """(extension pids, engine pids with their parents) of the running processes. Every
        openvpn but the world's own servers is the device's, also one whose extension is gone."""
        servers = set()
        for path in glob.glob(os.path.join(os.environ["VELQUOR_WORLD"], "vpn", "*",
                                           "openvpn.pid")):
            with open(path) as f:
                servers.add(f.read().strip())
        out = subprocess.run(["ps", "-eo", "pid,ppid,stat,comm"], capture_output=True,
                             text=True).stdout
        rows = [l.split() for l in out.splitlines()[1:]]
        rows = [r for r in rows if len(r) == 4 and not r[2].startswith("Z")]
        return ([r[0] for r in rows if r[3] == "VelquorNetworkE"],
                [(r[0], r[1]) for r in rows if r[3] == "openvpn" and r[0] not in servers])

    def tunnel_up(self):
        out = subprocess.run(["ip", "-o", "link", "show", "up"], capture_output=True,
                             text=True).stdout
        return re.search(r"^\d+: tun", out, re.M) is not None

    def tunnel_runs(self):
        return bool(self.engines()[1]) and self.tunnel_up()

    def settle(self):
        """Waits until the tunnel is up or no engine runs (the extension goes on alone)."""
        deadline = time.monotonic() + 40
        while time.monotonic() < deadline:
            extensions, engines = self.engines()
            if not extensions and not engines:
                return
            if extensions and engines and self.tunnel_up():
                log = glob.glob(os.path.join(self.device, "groups", "*", "Library", "Logs",
                                             "tunnel.log"))
                text = open(log[0], errors="replace").read() if log else ""
                if "Initialization Sequence Completed" in text.split("SIGTERM")[-1]:
                    return
            time.sleep(0.2)

    # --- The checks ---------------------------------------------------------------------------

    def check(self):
        r = self.run(LOOK)
        if r.returncode != 0 or len(shows(r.stdout)) != 2:
            return ["the relaunch did not show its screens: " + r.stderr[-300:]]
        dns_page, vpn_page = shows(r.stdout)

        problems = []
        for path in glob.glob(os.path.join(self.device, "**", "*.plist"), recursive=True):
            try:
                with open(path, "rb") as f:
                    plistlib.load(f)
            except Exception as error:  # noqa: BLE001 - any failure to parse is the finding
                problems.append(f"{os.path.relpath(path, self.device)} does not parse: {error}")
        # The relaunch has started on every file, so a killed writer's leftovers are gone.
        temporaries = [os.path.relpath(p, self.device)
                       for p in glob.glob(os.path.join(self.device, "**", "*.tmp.*"),
                                          recursive=True)]
        if temporaries:
            problems.append("temporary files left: " + ", ".join(temporaries))

        applied = self.applied_dns()
        shown = label(dns_page, "connectionLabel")
        if shown is None:
            problems.append("the DNS tab shows no connectionLabel")
        elif (shown == "CONNECTED") != (applied is not None):
            problems.append(f"DNS tab shows {shown!r}, the system applies "
                            f"{applied['protocol'].get('serverAddress') if applied else 'nothing'}")
        elif applied:
            name = applied["protocol"].get("serverAddress")
            if label(dns_page, "selectedDnsLabel") != name:
                problems.append(f"DNS tab names {label(dns_page, 'selectedDnsLabel')!r}, "
                                f"the system applies {name!r}")
            first = label(dns_page, "dnsFirstTextField")
            if first != rule_servers(applied)[0]:
                problems.append(f"DNS tab shows {first!r}, the system applies "
                                f"{rule_servers(applied)}")
        else:
            problems += self.check_choice(dns_page)

        extensions, engines = self.engines()
        if len(engines) > 1 or any(parent not in extensions for _, parent in engines):
            problems.append(f"stray engines: {engines} (extensions {extensions})")
        up = self.tunnel_runs()
        status = label(vpn_page, "vpnStatusButton")
        if status is None:
            problems.append("the VPN page shows no vpnStatusButton")
        elif (status == "Connected") != up:
            problems.append(f"VPN page shows {status!r}, the tunnel is {'up' if up else 'down'}")
        # The phone keeps one configuration enabled and stops the tunnels of the ones it disables.
        vpn = [c for c in self.configurations()
               if c.get("protocol", {}).get("providerBundleIdentifier")]
        if up and not any(c.get("enabled") for c in vpn):
            problems.append("the tunnel runs for a VPN configuration the system has disabled")
        return problems

    def check_choice(self, dns_page):
        """With nothing applied: the tab names a stored entry and shows its first address."""
        name = label(dns_page, "selectedDnsLabel")
        store = self.stored()
        if name not in store.get("dnsNameArray", []):
            return [f"DNS tab names {name!r}, which the stored names do not hold"]
        if name == "Custom DNS (Enter manually)":
            return []
        entries = [e for e in store.get("dnsServerArray", []) if e.get("name") == name]
        first = label(dns_page, "dnsFirstTextField")
        if not entries or entries[-1].get("endPointFirst") != first:
            return [f"DNS tab shows {name!r} with {first!r}, the stored entry is "
                    f"{entries[-1] if entries else None}"]
        return []

    def prepare_own(self, applied):
        """Without a kill: the own entry stored and chosen, applied or not. Says whether it got
        there."""
        if self.applied_dns():
            self.run(DNS_STOP)
        own = [e["name"] for e in self.stored().get("customDnsServerArray", [])]
        if OWN not in own:
            self.run(OWN_ADD.format(card="" if own else "View", name=OWN,
                                    address=self.rng.choice(OWN_ADDRESSES)))
        self.run(OWN_CHOOSE.format(name=OWN))
        if applied:
            self.run(DNS_ACTION)
        got = self.applied_dns()
        return OWN in [e["name"] for e in self.stored().get("customDnsServerArray", [])] and \
            (got is not None and got["protocol"].get("serverAddress") == OWN) == applied

    def bring_vpn_up(self):
        """Without a kill: takes the resolver off and the tunnel up, so that the DNS apply that
        follows stops a running tunnel. Says whether it got there."""
        if self.applied_dns():
            self.run(DNS_ACTION)
        if not self.tunnel_runs():
            self.run(VPN_CONNECT)
            self.settle()
        return self.tunnel_runs() and not self.applied_dns()

    def rounds(self, count):
        self.setup()
        failed = 0
        for number in range(1, count + 1):
            kind = self.rng.choice(["dns", "vpn", "dns over vpn", "edit", "delete"])
            action, note, fill = kind, "", {}
            if kind in ("edit", "delete"):
                applied = self.rng.random() < 0.5
                kind += " applied" if applied else " chosen"
                fill = {"address": self.rng.choice(OWN_ADDRESSES)}
                # An entry that would not come (its probe failed) is told, not counted.
                if not self.prepare_own(applied):
                    note = " (the own entry was not ready)"
            elif kind == "vpn":
                action = kind = "vpn disconnect" if self.tunnel_runs() else "vpn connect"
            elif kind == "dns over vpn":
                action = "dns"
                # A VPN that would not come up is told, not counted: the apply then runs over none.
                if not self.bring_vpn_up():
                    note = " (no VPN came up)"
            delay = self.act_and_kill(action, **fill)
            self.settle()
            problems = self.check()
            failed += bool(problems)
            verdict = "ok" if not problems else "DISAGREES: " + "; ".join(problems)
            print(f"round {number} {kind}{note} killed {delay:.3f} s after the tap: {verdict}",
                  flush=True)
        print(f"{count - failed} passed, {failed} failed", flush=True)
        return failed


def main():
    args = campaign.options(__doc__, "rounds", 20).parse_args()
    if not args.inside:
        return campaign.in_world("kill campaign", __file__, args, "rounds")
    velquor = os.path.join(args.build, "Velquor", "velquor")
    return 1 if Campaign(velquor, random.Random(args.seed)).rounds(args.rounds) else 0


if __name__ == "__main__":
    sys.exit(main())
