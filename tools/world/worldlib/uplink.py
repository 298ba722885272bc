"""The device's uplinks: Wi-Fi (eth0, up from the start) and cellular (wwan0, down until asked
for), each a veth pair to the internet with its own addresses and gateway. `world link` takes the
current one down and up, or switches to the other; it runs in the device's network namespace and
changes only the device's side, as a phone losing and finding its networks does."""
import os
import subprocess

from . import config

UPLINKS = {
    "wifi": {"dev": "eth0", "peer": "wan0", "mac": "02:00:c0:00:02:02",
             "peer_mac": "02:00:c0:00:02:01",
             "addr4": config.DEVICE_ADDR4, "gw4": config.INTERNET_ADDR4,
             "addr6": config.DEVICE_ADDR6, "gw6": config.INTERNET_ADDR6},
    "cellular": {"dev": "wwan0", "peer": "wan1", "mac": "02:00:64:40:00:02",
                 "peer_mac": "02:00:64:40:00:01",
                 "addr4": "100.64.0.2", "gw4": "100.64.0.1",
                 "addr6": "2001:db8:fffe::2", "gw6": "2001:db8:fffe::1"},
}
STATES = ("up", "down", "wifi", "cellular", "show")


def device_setup(name):
    """`ip -b` lines that make the uplink on the device's side (its peer goes to PID 1's
    namespace); Wi-Fi comes up with the default routes, cellular stays down."""
    u = UPLINKS[name]
    lines = [f"link add {u['dev']} address {u['mac']} type veth peer name {u['peer']} "
             f"address {u['peer_mac']} netns 1"]
    return lines + (bring_up(name) if name == "wifi" else [])


def _side(dev, addrs, neighbours, mac, verb):
    """One end of an uplink up: its addresses, and fixed neighbours for the other end's (no
    address resolution delays the first packets)."""
    return ([f"link set {dev} up", f"addr {verb} {addrs[0]}/24 dev {dev}",
             f"addr {verb} {addrs[1]}/64 dev {dev} nodad"] +
            [f"neigh {verb} {n} lladdr {mac} dev {dev} nud permanent" for n in neighbours])


def internet_setup(name):
    """`ip -b` lines for the internet's side of the uplink."""
    u = UPLINKS[name]
    return _side(u["peer"], (u["gw4"], u["gw6"]), (u["addr4"], u["addr6"]), u["mac"], "add")


def bring_up(name):
    # Taking a link down drops its IPv6 address, its neighbours and its routes: all come back.
    u = UPLINKS[name]
    return (_side(u["dev"], (u["addr4"], u["addr6"]), (u["gw4"], u["gw6"]), u["peer_mac"],
                  "replace") +
            [f"route replace default via {u['gw4']} dev {u['dev']}",
             f"route replace ::/0 via {u['gw6']} dev {u['dev']}"])


def _ip(lines):
    r = subprocess.run(["ip", "-b", "-"], input="\n".join(lines) + "\n", capture_output=True,
                       text=True)
    if r.returncode != 0:
        raise config.WorldError("ip: " + (r.stderr or r.stdout).strip())


def _record(state_dir):
    return os.path.join(state_dir, "uplink")


def current(state_dir):
    """(uplink name, "up" or "down") as the last `link` left it."""
    try:
        with open(_record(state_dir)) as f:
            name, state = f.read().split()
            return name, state
    except (FileNotFoundError, ValueError):
        return "wifi", "up"


def change(state_dir, state):
    """Runs in the device's namespace. Returns what `show` prints."""
    name, now = current(state_dir)
    if state == "down":
        _ip([f"link set {UPLINKS[name]['dev']} down"])
        now = "down"
    elif state == "up":
        _ip(bring_up(name))
        now = "up"
    elif state in UPLINKS:
        # The new one first, then the old one goes: the path moves without a gap, as a phone
        # hands over from Wi-Fi to cellular.
        _ip(bring_up(state))
        if state != name:
            _ip([f"link set {UPLINKS[name]['dev']} down"])
        name, now = state, "up"
    if state != "show":
        with open(_record(state_dir), "w") as f:
            f.write(f"{name} {now}\n")
    u = UPLINKS[name]
    return f"{name} ({u['dev']} {u['addr4']}, gateway {u['gw4']}) {now}"
