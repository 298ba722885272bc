"""The device's DNS forwarding control: which resolvers the stub resolver forwards to.

The stub (dnsmasq) reads <state>/dnsmasq.servers again on SIGHUP. `dns-apply` turns the JSON form,
<state>/dns-forwarding.json, into that file and signals the stub.
"""
import ipaddress
import json
import os
import signal
import time

from . import config


def write_servers(state, servers, domains):
    """Writes dnsmasq's servers file atomically: the stub reads it again on SIGHUP."""
    with open(os.path.join(state, "world.json")) as f:
        default = json.load(f)["default_resolver"]
    servers = servers or [default]
    if domains:
        lines = [f"server=/{d}/{s}" for d in domains for s in servers]
        lines += [f"server={default}"]  # names outside the match domains
    else:
        lines = [f"server={s}" for s in servers]
    tmp = os.path.join(state, "dnsmasq.servers.tmp")
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, os.path.join(state, "dnsmasq.servers"))


def dns_apply(state):
    """Applies <state>/dns-forwarding.json to the stub and waits until the stub has taken it."""
    path = os.path.join(state, "dns-forwarding.json")
    try:
        with open(path) as f:
            control = json.load(f)
    except FileNotFoundError:
        control = {"servers": [], "domains": []}
    except (OSError, ValueError) as e:
        raise config.WorldError(f"{path}: {e}") from None
    config._keys(path, "control", control, ("servers", "domains"))
    servers = control.get("servers", [])
    domains = control.get("domains", [])
    if not isinstance(servers, list) or not isinstance(domains, list):
        raise config.WorldError(f"{path}: servers and domains must be lists")
    checked = []
    for i, s in enumerate(servers):
        try:
            checked.append(str(ipaddress.ip_address(s)))
        except (ValueError, TypeError):
            raise config.WorldError(f"{path}: servers[{i}]: {s!r} is not an address") from None
    doms = []
    for i, d in enumerate(domains):
        if not isinstance(d, str):
            raise config.WorldError(f"{path}: domains[{i}] must be a string")
        d = d.strip().strip(".").lstrip("*").strip(".")
        if not d:
            doms = []  # the root matches every name: forward everything
            break
        doms.append(config._host(path, f"domains[{i}]", d))
    log = os.path.join(state, "dnsmasq.log")
    start = os.path.getsize(log) if os.path.exists(log) else 0
    write_servers(state, checked, doms)
    with open(os.path.join(state, "dnsmasq.pid")) as f:
        os.kill(int(f.read().strip()), signal.SIGHUP)
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        with open(log, errors="replace") as f:
            f.seek(start)
            if "using nameserver" in f.read():
                return
        time.sleep(0.005)
    raise config.WorldError("the stub resolver did not reload its servers in time")
