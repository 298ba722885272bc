"""Reading and checking world files and the build's settings.

Everything is checked before anything starts, and each error names the entry it is about.
"""
import ipaddress
import json
import os
import re

# Fixed plumbing of every world; world files may not use these ranges.
LINK_NET4 = ipaddress.ip_network("192.0.2.0/24")
LINK_NET6 = ipaddress.ip_network("2001:db8:ffff::/64")
DEVICE_ADDR4, INTERNET_ADDR4 = "192.0.2.2", "192.0.2.1"
DEVICE_ADDR6, INTERNET_ADDR6 = "2001:db8:ffff::2", "2001:db8:ffff::1"
# The device's second uplink ("cellular"), down until a test or a user switches to it.
CELL_NET4 = ipaddress.ip_network("100.64.0.0/24")
CELL_NET6 = ipaddress.ip_network("2001:db8:fffe::/64")
TUNNEL_NET = ipaddress.ip_network("198.18.0.0/16")
STUB_ADDR = "127.0.0.53"
OPENVPN_PORT = 1194
TUNNEL_SERVICE_PORT = 7
MAX_DELAY_MS = 120_000
MAX_HUGE_BYTES = 1 << 30
LIST_CHOICES = ("normal", "status-500", "not-array", "broken", "slow", "huge", "empty", "germany",
                "suffix-first", "is-free", "missing-keys", "wrong-key", "non-block", "sixteen",
                "wrapped", "script", "downgrade", "drip", "terminal")
FLAG_CHOICES = ("normal", "bomb")


class WorldError(Exception):
    """A world file or settings file that cannot be used; the text names the entry."""


def _where(path, entry):
    return f"{path}: {entry}"


def _address(path, entry, value):
    if not isinstance(value, str):
        raise WorldError(_where(path, entry) + ": address must be a string")
    try:
        addr = ipaddress.ip_address(value)
    except ValueError:
        raise WorldError(_where(path, entry) + f": {value!r} is not an IPv4 or IPv6 address") from None
    if (addr.is_loopback or addr.is_multicast or addr.is_unspecified or addr.is_link_local
            or (addr.version == 4 and any(addr in n for n in (LINK_NET4, CELL_NET4, TUNNEL_NET)))
            or (addr.version == 6 and (addr in LINK_NET6 or addr in CELL_NET6))):
        raise WorldError(_where(path, entry) +
                         f": {value} is reserved (loopback, link, tunnel or special range)")
    return str(addr)


def _delay(path, entry, key, value):
    if value == "drop":
        return "drop"
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not 0 <= value <= MAX_DELAY_MS:
        raise WorldError(_where(path, entry) +
                         f": {key} must be milliseconds (0..{MAX_DELAY_MS}) or \"drop\", not {value!r}")
    return float(value)


def _keys(path, entry, obj, allowed, required=()):
    if not isinstance(obj, dict):
        raise WorldError(_where(path, entry) + ": must be an object")
    for key in obj:
        if key not in allowed:
            raise WorldError(_where(path, entry) + f": unknown key {key!r}")
    for key in required:
        if key not in obj:
            raise WorldError(_where(path, entry) + f": missing key {key!r}")


_HOST_RE = re.compile(r"^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.)*"
                      r"[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$")


def _host(path, entry, value):
    if not isinstance(value, str) or not _HOST_RE.match(value):
        raise WorldError(_where(path, entry) + f": {value!r} is not a host name")
    return value.lower()


def check_settings(path, settings):
    """Returns the settings the world needs: server-list host, key and IV."""
    _keys(path, "settings", settings, ("server_list_host", "server_config_key", "server_config_iv"),
          ("server_list_host", "server_config_key", "server_config_iv"))
    host = _host(path, "server_list_host", settings["server_list_host"])
    key, iv = settings["server_config_key"], settings["server_config_iv"]
    # Never echo the values themselves: they are secrets of the build.
    if not isinstance(key, str) or not re.fullmatch(r"[A-Za-z]{32}", key):
        raise WorldError(_where(path, "server_config_key") + ": must be 32 ASCII letters")
    if not isinstance(iv, str) or not re.fullmatch(r"[A-Za-z0-9]{16}", iv):
        raise WorldError(_where(path, "server_config_iv") + ": must be 16 ASCII letters or digits")
    return {"server_list_host": host, "server_config_key": key, "server_config_iv": iv}


def load_settings(path, cmake_fallback, required=False):
    """Reads the generated settings file, or the defaults in cmake/Settings.cmake when it is
    absent and not `required`."""
    if path and (required or os.path.exists(path)):
        try:
            with open(path, encoding="utf-8") as f:
                return check_settings(path, json.load(f))
        except (OSError, ValueError) as e:
            raise WorldError(f"{path}: {e}") from None
    try:
        with open(cmake_fallback, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise WorldError(f"{cmake_fallback}: {e}") from None
    found = {}
    for var, key in (("VELQUOR_SERVER_LIST_HOST", "server_list_host"),
                     ("VELQUOR_SERVER_CONFIG_KEY", "server_config_key"),
                     ("VELQUOR_SERVER_CONFIG_IV", "server_config_iv")):
        m = re.search(r'set\(\s*' + var + r'\s+"([^"]*)"', text)
        if not m:
            raise WorldError(f"{cmake_fallback}: no default for {var}")
        found[key] = m.group(1)
    return check_settings(cmake_fallback, found)


def _is_free(value):
    # Passed into the list as given (tests use odd values); booleans become the strings the list uses.
    if isinstance(value, bool):
        return "true" if value else "false"
    return value


def load_world(path, settings):
    """Parses and checks a world file; returns the resolved world as plain data."""
    try:
        with open(path, encoding="utf-8") as f:
            raw = json.load(f)
    except OSError as e:
        raise WorldError(f"{path}: {e.strerror}") from None
    except ValueError as e:
        raise WorldError(f"{path}: not valid JSON: {e}") from None
    return check_world(path, raw, settings)


def check_world(path, raw, settings):
    _keys(path, "world", raw, ("comment", "device", "answers", "resolvers", "service", "servers"),
          ("device", "resolvers", "service", "servers"))
    used = {}

    def claim(entry, addr):
        if addr in used:
            raise WorldError(_where(path, entry) + f": address {addr} is already used by {used[addr]}")
        used[addr] = entry

    # Resolvers.
    if not isinstance(raw["resolvers"], list) or not raw["resolvers"]:
        raise WorldError(_where(path, "resolvers") + ": must be a non-empty list")
    resolvers = []
    for i, r in enumerate(raw["resolvers"]):
        entry = f"resolvers[{i}]"
        _keys(path, entry, r, ("address", "delay_ms", "echo_ms", "name"), ("address", "delay_ms"))
        addr = _address(path, entry, r["address"])
        entry = f"resolvers[{i}] ({addr})"
        delay = _delay(path, entry, "delay_ms", r["delay_ms"])
        echo = _delay(path, entry, "echo_ms", r.get("echo_ms", delay))
        claim(entry, addr)
        resolvers.append({"address": addr, "delay_ms": delay, "echo_ms": echo,
                          "name": str(r.get("name", ""))})

    # The device: its default upstream resolver must be one of the world's.
    _keys(path, "device", raw["device"], ("resolver",), ("resolver",))
    default_resolver = _address(path, "device.resolver", raw["device"]["resolver"])
    if default_resolver not in [r["address"] for r in resolvers]:
        raise WorldError(_where(path, "device.resolver") +
                         f": {default_resolver} is not one of the resolvers")

    # What resolvers answer for names other than the service host.
    answers = raw.get("answers", {})
    _keys(path, "answers", answers, ("default4", "default6", "hosts"))
    default4 = _address(path, "answers.default4", answers.get("default4", "203.0.113.80"))
    default6 = _address(path, "answers.default6", answers.get("default6", "2001:db8:80::80"))
    if ipaddress.ip_address(default4).version != 4 or ipaddress.ip_address(default6).version != 6:
        raise WorldError(_where(path, "answers") + ": default4 must be IPv4 and default6 IPv6")
    hosts = {}
    hosts_raw = answers.get("hosts", {})
    if not isinstance(hosts_raw, dict):
        raise WorldError(_where(path, "answers.hosts") + ": must be an object of name: [addresses]")
    for name, addrs in hosts_raw.items():
        entry = f"answers.hosts[{name!r}]"
        name = _host(path, entry, name)
        if not isinstance(addrs, list) or not addrs:
            raise WorldError(_where(path, entry) + ": must be a non-empty list of addresses")
        hosts[name] = [_address(path, entry, a) for a in addrs]

    # The VPN service.
    s = raw["service"]
    _keys(path, "service", s, ("host", "address", "address6", "echo_ms", "list", "slow_ms",
                                "huge_bytes", "flags"), ("address",))
    service = {
        "host": _host(path, "service.host", s.get("host", settings["server_list_host"])),
        "address": _address(path, "service.address", s["address"]),
        "address6": _address(path, "service.address6", s["address6"]) if "address6" in s else None,
        "echo_ms": _delay(path, "service", "echo_ms", s.get("echo_ms", 0)),
        "list": s.get("list", "normal"),
        "slow_ms": _delay(path, "service", "slow_ms", s.get("slow_ms", 3000)),
        "huge_bytes": s.get("huge_bytes", 40 << 20),
        "flags": s.get("flags", "normal"),
    }
    if service["slow_ms"] == "drop":
        raise WorldError(_where(path, "service.slow_ms") + ": must be milliseconds")
    if service["list"] not in LIST_CHOICES:
        raise WorldError(_where(path, "service.list") + f": must be one of {', '.join(LIST_CHOICES)}")
    if service["flags"] not in FLAG_CHOICES:
        raise WorldError(_where(path, "service.flags") + f": must be one of {', '.join(FLAG_CHOICES)}")
    hb = service["huge_bytes"]
    if isinstance(hb, bool) or not isinstance(hb, int) or not 2 <= hb <= MAX_HUGE_BYTES:
        raise WorldError(_where(path, "service.huge_bytes") + f": must be 2..{MAX_HUGE_BYTES} bytes")
    claim("service", service["address"])
    if service["address6"]:
        claim("service", service["address6"])
    hosts.setdefault(service["host"], [a for a in (service["address"], service["address6"]) if a])

    # VPN servers.
    if not isinstance(raw["servers"], list):
        raise WorldError(_where(path, "servers") + ": must be a list")
    servers = []
    tunnels = 0
    for i, v in enumerate(raw["servers"]):
        entry = f"servers[{i}]"
        _keys(path, entry, v, ("country", "is_free", "address", "echo_ms", "openvpn"),
              ("country", "address", "echo_ms"))
        if not isinstance(v["country"], str) or not v["country"].strip():
            raise WorldError(_where(path, entry) + ": country must be a non-empty string")
        entry = f"servers[{i}] ({v['country']})"
        addr = _address(path, entry, v["address"])
        claim(entry, addr)
        openvpn = v.get("openvpn", False)
        if not isinstance(openvpn, bool):
            raise WorldError(_where(path, entry) + ": openvpn must be true or false")
        server = {"country": v["country"], "address": addr,
                  "echo_ms": _delay(path, entry, "echo_ms", v["echo_ms"]),
                  "openvpn": openvpn, "slug": f"{i}-" + re.sub(r"[^a-z0-9]+", "-",
                                                                v["country"].lower()).strip("-")}
        if "is_free" in v:
            server["is_free"] = _is_free(v["is_free"])
        if openvpn:
            tunnels += 1
            if tunnels > 254:
                raise WorldError(_where(path, entry) + ": at most 254 servers run OpenVPN")
            server["tunnel_net"] = f"198.18.{tunnels}.0/24"
            server["tunnel_address"] = f"198.18.{tunnels}.1"
        servers.append(server)

    return {"resolvers": resolvers, "default_resolver": default_resolver,
            "answers": {"default4": default4, "default6": default6, "hosts": hosts},
            "service": service, "servers": servers, "settings": settings}
