"""Running one world: the host side (`run`) and the side inside the namespaces (`_init`).

Layout of a world. `run` starts `unshare` with new PID, mount and network namespaces; its first
process (`_init`, PID 1 there) owns the "internet" network namespace, where every resolver,
server and service address lives on the loopback device. The device's own network namespace is
a second one, bound to a file in the state directory and joined to the internet by a veth pair;
COMMAND and the device's stub resolver run there. When PID 1 exits the kernel ends every process
of the world, so nothing outlives it, not even what COMMAND left behind.
"""
import asyncio
import ctypes
import ipaddress
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from . import config, content, host, services, uplink

CLONE_NEWNET = 0x40000000
PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)
TOOL = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "world"))


class Failure(Exception):
    pass


def _die_with_parent():
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _run(cmd, stdin=None):
    r = subprocess.run(cmd, input=stdin, capture_output=True, text=True)
    if r.returncode != 0:
        raise Failure(f"{' '.join(cmd[:3])} failed: {(r.stderr or r.stdout).strip()}")
    return r.stdout


def _sysctl(values):
    """Sets sysctls of the calling process's network namespace (keys relative to /proc/sys)."""
    for key, value in values.items():
        path = os.path.join("/proc/sys", key)
        if os.path.exists(path):  # IPv6 echo switch: only newer kernels have it
            with open(path, "w") as f:
                f.write(value)


def _exit_code(status):
    return 128 - status if status < 0 else status


# --- host side ---------------------------------------------------------------------------------

def run(world, command):
    """Runs COMMAND in a fresh world and returns its exit code (128+N when signal N ended it)."""
    why = host.unavailable()
    if why:
        print(f"world: {why}", file=sys.stderr)
        return host.CANNOT_RUN_HERE
    state = tempfile.mkdtemp(prefix="velquor-world-")
    rfd, wfd = os.pipe()
    try:
        proc = subprocess.Popen(
            ["unshare", "--pid", "--fork", "--kill-child=SIGTERM", "--mount", "--propagation",
             "private", "--mount-proc", "--net", sys.executable, TOOL, "_init", "--config-fd",
             str(rfd), "--state", state, "--", *command],
            pass_fds=(rfd,), preexec_fn=_die_with_parent)
        os.close(rfd)
        rfd = -1
        # The resolved world holds the build's key: hand it over by pipe, never through a file.
        try:
            with os.fdopen(wfd, "w") as f:
                wfd = -1
                json.dump(world, f)
        except BrokenPipeError:
            pass

        def forward(signum, frame):
            _signal_init(proc.pid, signal.SIGTERM)
        for s in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(s, forward)
        # Ctrl-C reaches COMMAND through the terminal's process group; the world follows it.
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        return _exit_code(proc.wait())
    finally:
        for fd in (rfd, wfd):
            if fd >= 0:
                os.close(fd)
        shutil.rmtree(state, ignore_errors=True)


def _signal_init(unshare_pid, signum):
    """Signals the world's PID 1 (the child of unshare), else unshare itself."""
    try:
        with open(f"/proc/{unshare_pid}/task/{unshare_pid}/children") as f:
            children = f.read().split()
    except OSError:
        children = []
    for pid in children or [str(unshare_pid)]:
        try:
            os.kill(int(pid), signum)
        except ProcessLookupError:
            pass


# --- inside the world --------------------------------------------------------------------------

class Init:
    def __init__(self, world, state, command):
        self.world, self.state, self.command = world, state, command
        self.children = []
        self.command_proc = None
        self.device_ns = os.path.join(state, "device.netns")

    def path(self, *parts):
        return os.path.join(self.state, *parts)

    def _enter_device(self):
        fd = os.open(self.device_ns, os.O_RDONLY)
        if _libc.setns(fd, CLONE_NEWNET) != 0:
            os._exit(126)
        os.close(fd)

    def _start(self, cmd, device=False, **kw):
        proc = subprocess.Popen(cmd, preexec_fn=self._enter_device if device else None, **kw)
        self.children.append(proc)
        return proc

    def setup_storage(self):
        # Keys, logs and control files live on a tmpfs seen only inside this world.
        _run(["mount", "-t", "tmpfs", "-o", "mode=0700,size=256m", "velquor-world", self.state])
        for d in ("pki", "dns", "vpn"):
            os.makedirs(self.path(d), mode=0o700)

    def setup_network(self):
        w = self.world
        # What binds an address of its own (resolvers, the service, IPv6 servers) gets it on lo.
        # The IPv4 servers, of which a world may have thousands, only answer echoes and OpenVPN:
        # local routes of as few prefixes as cover them exactly make them the namespace's own.
        servers4 = [ipaddress.IPv4Network(s["address"]) for s in w["servers"]
                    if ":" not in s["address"]]
        addrs = [r["address"] for r in w["resolvers"]]
        addrs += [s["address"] for s in w["servers"] if ":" in s["address"]]
        addrs += [a for a in (w["service"]["address"], w["service"]["address6"]) if a]
        lines = ["link set lo up"]
        lines += [f"addr add {a}/{128 if ':' in a else 32} dev lo" for a in addrs]
        lines += [f"route add local {n} dev lo" for n in ipaddress.collapse_addresses(servers4)]
        _run(["ip", "-b", "-"], "\n".join(lines) + "\n")
        _sysctl({"net/ipv4/icmp_echo_ignore_all": "1", "net/ipv6/icmp/echo_ignore_all": "1",
                 "net/ipv6/conf/default/accept_dad": "0"})
        # The device's namespace, held by a bind mount so no process has to keep it alive.
        open(self.device_ns, "w").close()
        _run(["unshare", f"--net={self.device_ns}", "true"])
        # Two uplinks, each a veth pair with fixed link addresses and permanent neighbours (no
        # address resolution or duplicate detection delays the first packets of a world): Wi-Fi
        # carries the default routes, cellular waits down until `world link` switches to it.
        _run(["nsenter", f"--net={self.device_ns}", "sh", "-c",
              "echo 0 > /proc/sys/net/ipv6/conf/default/accept_dad && ip -b -"], "\n".join(
            ["link set lo up"] + uplink.device_setup("wifi") + uplink.device_setup("cellular")
            + [""]))
        _run(["ip", "-b", "-"], "\n".join(
            uplink.internet_setup("wifi") + uplink.internet_setup("cellular") + [""]))

    def make_content(self):
        w, pki = self.world, self.path("pki")
        svc = w["service"]
        content.make_pki(pki, svc["host"], [a for a in (svc["address"], svc["address6"]) if a])
        shutil.copy(os.path.join(pki, "ca.pem"), self.path("ca.pem"))
        texts = []
        credentials = content.client_credentials(pki)
        for i, server in enumerate(w["servers"]):
            text = content.client_config(server, credentials)
            texts.append(text)
            d = self.path("vpn", server["slug"])
            os.makedirs(d)
            with open(os.path.join(d, "client.ovpn"), "w") as f:
                f.write(text)
            if server["openvpn"]:
                server["tun_dev"] = f"vqtun{i}"
                with open(os.path.join(d, "server.conf"), "w") as f:
                    f.write(content.server_config(server, pki, d))
        confs = content.encrypt_configs(texts, w["settings"])
        self.list_body = content.server_list(w, confs)
        self.test_docs = content.test_documents(w, texts, confs, self.list_body)
        with open(self.path("list-v2.json"), "wb") as f:
            f.write(self.list_body)
        # A flag is drawn when first asked for: a world of many servers starts without them.
        bomb = content.bomb_png() if w["service"]["flags"] == "bomb" else None
        countries = {s["slug"]: s["country"] for s in w["servers"]}
        self.flags = lambda slug: (None if slug not in countries else
                                   bomb or content.flag_png(countries[slug]))
        # What tests and tools inside need to know, without the build's secrets.
        public = {k: v for k, v in w.items() if k != "settings"}
        with open(self.path("world.json"), "w") as f:
            json.dump(public, f, indent=1)

    def start_openvpn(self):
        procs = []
        for server in self.world["servers"]:
            if server["openvpn"]:
                d = self.path("vpn", server["slug"])
                procs.append((server, self._start(
                    ["openvpn", "--config", os.path.join(d, "server.conf"), "--log",
                     os.path.join(d, "server.log")], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)))
        return procs

    def wait_openvpn(self, procs, deadline):
        for server, proc in procs:
            log = self.path("vpn", server["slug"], "server.log")
            while True:
                try:
                    with open(log, errors="replace") as f:
                        if "Initialization Sequence Completed" in f.read():
                            break
                except FileNotFoundError:
                    pass
                if proc.poll() is not None or time.monotonic() > deadline:
                    raise Failure(f"OpenVPN server for {server['country']} did not start; "
                                  f"see {log}")
                time.sleep(0.005)

    def start_stub(self):
        with open(self.path("resolv.conf"), "w") as f:
            f.write(f"nameserver {config.STUB_ADDR}\noptions timeout:2 attempts:2\n")
        # Every name to the network's default resolver. From here on the device's system (its
        # DNS forwarding) owns the file: it rewrites it and signals the stub.
        with open(self.path("dnsmasq.servers"), "w") as f:
            f.write(f"server={self.world['default_resolver']}\n")
        self._start(["dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv",
                     "--no-hosts", "--no-poll", f"--listen-address={config.STUB_ADDR}",
                     "--bind-interfaces", "--user=root", "--group=root", "--cache-size=0",
                     f"--servers-file={self.path('dnsmasq.servers')}",
                     f"--pid-file={self.path('dnsmasq.pid')}",
                     f"--log-facility={self.path('dnsmasq.log')}", "--log-queries"],
                    device=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        target = os.path.realpath("/etc/resolv.conf")
        _run(["mount", "--bind", self.path("resolv.conf"), target])
        # The device trusts the world's CA like a system certificate.
        bundle = "/etc/ssl/certs/ca-certificates.crt"
        if os.path.exists(bundle):
            _run(["mount", "--bind", self.path("ca.pem"), os.path.realpath(bundle)])

    def wait_stub(self, deadline):
        stub = self.children[-1]
        while not os.path.exists(self.path("dnsmasq.pid")):
            if stub.poll() is not None:
                raise Failure("dnsmasq did not start: " + stub.stderr.read().decode().strip())
            if time.monotonic() > deadline:
                raise Failure("dnsmasq did not start in time")
            time.sleep(0.002)

    def env(self):
        env = dict(os.environ)
        env.update({"VELQUOR_WORLD": self.state, "SSL_CERT_FILE": self.path("ca.pem")})
        return env

    async def serve(self):
        loop = asyncio.get_running_loop()
        keep = await services.start_all(self.world, self.state, self.list_body,
                                           self.test_docs, self.flags)
        vpn = self.start_openvpn()
        self.start_stub()
        deadline = time.monotonic() + 15
        await loop.run_in_executor(None, self.wait_openvpn, vpn, deadline)
        await loop.run_in_executor(None, self.wait_stub, deadline)
        with open(self.path("ready"), "w"):
            pass
        try:
            self.command_proc = self._start(self.command, device=True, env=self.env())
        except OSError as e:
            print(f"world: cannot run {self.command[0]}: {e.strerror}", file=sys.stderr)
            return 127
        done = asyncio.Event()
        threading.Thread(target=lambda: (self.command_proc.wait(),
                                         loop.call_soon_threadsafe(done.set)), daemon=True).start()
        await done.wait()
        return _exit_code(self.command_proc.returncode)

    def on_signal(self, signum, frame):
        proc = self.command_proc
        if proc is not None and proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            timer = threading.Timer(5, lambda: proc.poll() is None and proc.kill())
            timer.daemon = True
            timer.start()
        else:
            self.stop()
            os._exit(128 + signum)

    def stop(self):
        # Nothing of the world is worth keeping: its servers end at once, and PID 1 leaving ends
        # whatever else is left.
        for proc in self.children:
            if proc.poll() is None:
                proc.kill()
        for proc in self.children:
            proc.wait()

    def main(self):
        for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(s, self.on_signal)
        try:
            self.setup_storage()
            self.setup_network()
            self.make_content()
            return asyncio.run(self.serve())
        except (Failure, RuntimeError, OSError) as e:
            print(f"world: {e}", file=sys.stderr)
            return 125
        finally:
            self.stop()


def init_main(config_fd, state, command):
    with os.fdopen(config_fd) as f:
        world = json.load(f)
    return Init(world, state, command).main()
