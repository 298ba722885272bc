"""The world's responders, all on one asyncio loop inside the internet namespace.

DNS resolvers (UDP and TCP, per-address delay or silence, per-address query log), ICMP echo per
address (the kernel's own echo replies are off), the VPN service over HTTPS, and the small TCP
service that each OpenVPN server offers on its tunnel address.
"""
import asyncio
import ipaddress
import json
import os
import socket
import ssl
import struct
import time

from . import config, content

IP_FREEBIND = getattr(socket, "IP_FREEBIND", 15)
QTYPES = {1: "A", 28: "AAAA"}


class JsonLog:
    """Append-only JSON lines; each record is flushed so readers inside the world see it at once."""

    def __init__(self, path):
        self._f = open(path, "a", buffering=1, encoding="utf-8")

    def write(self, **record):
        self._f.write(json.dumps({"time": round(time.time(), 6), **record}) + "\n")


# --- DNS ---------------------------------------------------------------------------------------

def parse_query(data):
    """Returns (id, flags, question bytes, name, qtype, qclass), or None for anything else."""
    if len(data) < 12:
        return None
    qid, flags, qdcount = struct.unpack(">HHH", data[:6])
    if flags & 0x8000 or (flags >> 11) & 0xF != 0 or qdcount != 1:
        return None
    pos, labels = 12, []
    while True:
        if pos >= len(data):
            return None
        n = data[pos]
        pos += 1
        if n == 0:
            break
        if n & 0xC0 or pos + n > len(data):
            return None
        labels.append(data[pos:pos + n])
        pos += n
        if pos - 12 > 255:
            return None
    if pos + 4 > len(data):
        return None
    qtype, qclass = struct.unpack(">HH", data[pos:pos + 4])
    name = b".".join(labels).decode("ascii", errors="replace").lower()
    return qid, flags, data[12:pos + 4], name, qtype, qclass


def answer(query, answers):
    qid, flags, question, name, qtype, qclass = query
    family = {1: 4, 28: 6}.get(qtype) if qclass == 1 else None
    addrs = []
    if family:
        candidates = answers["hosts"].get(name, [answers["default4"], answers["default6"]])
        addrs = [a for a in candidates if ipaddress.ip_address(a).version == family]
    header = struct.pack(">HHHHHH", qid, 0x8000 | (flags & 0x0100) | 0x0080, 1, len(addrs), 0, 0)
    body = b"".join(struct.pack(">HHHIH", 0xC00C, qtype, 1, 60, 4 if family == 4 else 16) +
                    ipaddress.ip_address(a).packed for a in addrs)
    return header + question + body


class Resolver:
    def __init__(self, loop, entry, answers, log_dir):
        self.loop, self.entry, self.answers = loop, entry, answers
        self.log = JsonLog(os.path.join(log_dir, entry["address"] + ".jsonl"))

    def handle(self, data, client, transport):
        """Logs the query and returns the reply, or None when this resolver stays silent."""
        query = parse_query(data)
        if query is None:
            self.log.write(address=self.entry["address"], client=client, transport=transport,
                           malformed=True)
            return None
        dropped = self.entry["delay_ms"] == "drop"
        self.log.write(address=self.entry["address"], client=client, transport=transport,
                       name=query[3], type=QTYPES.get(query[4], query[4]), answered=not dropped)
        return None if dropped else answer(query, self.answers)

    @property
    def delay(self):
        return self.entry["delay_ms"] / 1000.0


class DnsUdp(asyncio.DatagramProtocol):
    def __init__(self, resolver):
        self.resolver = resolver

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, addr):
        reply = self.resolver.handle(data, addr[0], "udp")
        if reply is not None:
            self.resolver.loop.call_later(self.resolver.delay, self.transport.sendto, reply, addr)


async def dns_tcp(resolver, reader, writer):
    client = writer.get_extra_info("peername")[0]
    try:
        while True:
            (length,) = struct.unpack(">H", await asyncio.wait_for(reader.readexactly(2), 10))
            data = await asyncio.wait_for(reader.readexactly(length), 10)
            reply = resolver.handle(data, client, "tcp")
            if reply is None:
                continue
            await asyncio.sleep(resolver.delay)
            writer.write(struct.pack(">H", len(reply)) + reply)
            await writer.drain()
    except (asyncio.IncompleteReadError, asyncio.TimeoutError, ConnectionError):
        pass
    finally:
        writer.close()


# --- ICMP echo ---------------------------------------------------------------------------------

def _checksum(data):
    if len(data) % 2:
        data += b"\x00"
    s = sum(struct.unpack(f"!{len(data) // 2}H", data))
    s = (s >> 16) + (s & 0xFFFF)
    s += s >> 16
    return ~s & 0xFFFF


IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)


def start_echo(loop, delays):
    """Answers echo requests to each address of `delays` (address -> ms) after its delay, from
    that address; the kernel's own replies are off. One raw socket a family serves every address,
    so a world of thousands of servers holds two descriptors, not one an address."""
    by_family = {}
    for address, delay_ms in delays.items():
        by_family.setdefault(":" in address, {})[ipaddress.ip_address(address).packed] = (
            delay_ms / 1000.0)
    return [_echo_socket(loop, v6, table) for v6, table in by_family.items()]


def _echo_socket(loop, v6, delays):
    if v6:
        sock = socket.socket(socket.AF_INET6, socket.SOCK_RAW, socket.IPPROTO_ICMPV6)
        sock.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_RECVPKTINFO, 1)
    else:
        sock = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    sock.setblocking(False)
    space = socket.CMSG_SPACE(20)

    def readable():
        while True:
            try:
                data, ancillary, _, src = sock.recvmsg(65535, space)
            except (BlockingIOError, InterruptedError):
                return
            if v6:
                # in6_pktinfo: the address the request was sent to, then the interface.
                dst = next((d[:16] for level, kind, d in ancillary
                            if level == socket.IPPROTO_IPV6 and kind == socket.IPV6_PKTINFO),
                           None)
                if dst not in delays or len(data) < 8 or data[0] != 128:
                    continue
                reply = b"\x81\x00\x00\x00" + data[4:]  # the kernel fills in the ICMPv6 checksum
                source = (socket.IPPROTO_IPV6, socket.IPV6_PKTINFO, dst + b"\x00" * 4)
            else:
                dst = data[16:20]
                icmp = data[(data[0] & 0x0F) * 4:]
                if dst not in delays or len(icmp) < 8 or icmp[0] != 8:
                    continue
                body = b"\x00\x00\x00\x00" + icmp[4:]
                reply = body[:2] + struct.pack("!H", _checksum(body)) + body[4:]
                # in_pktinfo: interface, the source to send from, and the header's destination.
                source = (socket.IPPROTO_IP, IP_PKTINFO, b"\x00" * 4 + dst + b"\x00" * 4)
            loop.call_later(delays[dst], _send, reply, source, src)

    def _send(reply, source, src):
        try:
            sock.sendmsg([reply], [source], 0, src)
        except OSError:
            pass

    loop.add_reader(sock.fileno(), readable)
    return sock


# --- HTTPS service -----------------------------------------------------------------------------

class Service:
    """The VPN service's web host: the server list, the flag images and documents for tests."""

    def __init__(self, world, list_body, test_docs, flags, log_path):
        svc = world["service"]
        self.slow = svc["slow_ms"] / 1000.0
        self.huge = svc["huge_bytes"]
        self.log = JsonLog(log_path)
        self.docs = {f"/test/{name}.json": doc for name, doc in test_docs.items()}
        self.host = svc["host"]
        self.docs |= {
            "/test/slow.json": "slow",
            "/test/huge.json": "huge",
            "/test/downgrade.json": "downgrade",
            "/test/drip.json": "drip",
            "/test/list-v2.json": (200, list_body),
        }
        self.docs["/vpn/list-v2.json"] = (
            self.docs["/test/list-v2.json"] if svc["list"] == "normal"
            else self.docs["/test/" + svc["list"] + ".json"])
        self.flags = flags
        self.docs.update(content.test_images())
        self.docs["/test/slow.png"] = "slow-image"

    async def handle(self, reader, writer, scheme="https"):
        peer = (writer.get_extra_info("peername") or ("?",))[0]
        try:
            head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 10)
            parts = head.split(b"\r\n", 1)[0].decode("latin-1").split()
            if len(parts) != 3:
                await self._reply(writer, 400, b"bad request\n", "text/plain")
                return
            method, path = parts[0], parts[1].split("?", 1)[0]
            doc = self.docs.get(path) or self._flag(path)
            self.log.write(client=peer, scheme=scheme, method=method, path=path,
                           status=(404 if doc is None else 405 if method != "GET" else
                                   doc[0] if isinstance(doc, tuple) else
                                   302 if doc == "downgrade" and scheme == "https" else 200))
            if method != "GET":
                await self._reply(writer, 405, b"only GET\n", "text/plain")
            elif doc is None:
                await self._reply(writer, 404, b"not found\n", "text/plain")
            elif doc == "slow":
                await asyncio.sleep(self.slow)
                await self._reply(writer, *self.docs["/test/list-v2.json"])
            elif doc == "slow-image":
                await asyncio.sleep(self.slow)
                await self._reply(writer, *self.docs["/test/image.png"])
            elif doc == "huge":
                await self._huge(writer)
            elif doc == "downgrade" and scheme == "http":
                await self._reply(writer, *self.docs["/test/list-v2.json"])
            elif doc == "downgrade":
                # The same list, offered in cleartext.
                await self._reply(writer, 302, b"", "text/plain",
                                  location=f"http://{self.host}/vpn/list-v2.json")
            elif doc == "drip":
                await self._drip(writer)
            else:
                await self._reply(writer, *doc)
        except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, asyncio.TimeoutError,
                ConnectionError, ssl.SSLError, OSError):
            pass
        finally:
            writer.close()

    def _flag(self, path):
        """/flags/<slug>.png: the server's flag, drawn at its first request and kept."""
        if not (path.startswith("/flags/") and path.endswith(".png")):
            return None
        data = self.flags(path[len("/flags/"):-len(".png")])
        if data is None:
            return None
        self.docs[path] = (200, data, "image/png")
        return self.docs[path]

    async def _reply(self, writer, status, body, ctype="application/json", location=None):
        reason = {200: "OK", 302: "Found", 400: "Bad Request", 404: "Not Found",
                  405: "Method Not Allowed", 500: "Internal Server Error"}[status]
        extra = f"Location: {location}\r\n" if location else ""
        writer.write(f"HTTP/1.1 {status} {reason}\r\nContent-Type: {ctype}\r\n{extra}"
                     f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n".encode() + body)
        await writer.drain()

    async def _drip(self, writer):
        # The normal list, announced in full and sent a byte a second: a reply that never ends.
        body = self.docs["/test/list-v2.json"][1]
        writer.write(f"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                     f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n".encode())
        for i in range(len(body)):
            writer.write(body[i:i + 1])
            await writer.drain()
            await asyncio.sleep(1)

    async def _huge(self, writer):
        # A valid, empty JSON array padded with blanks to the configured size, streamed.
        writer.write(f"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                     f"Content-Length: {self.huge}\r\nConnection: close\r\n\r\n[".encode())
        left, chunk = self.huge - 2, b" " * 65536
        while left > 0:
            writer.write(chunk[:min(left, len(chunk))])
            left -= min(left, len(chunk))
            await writer.drain()
        writer.write(b"]")
        await writer.drain()


# --- The service behind each tunnel ------------------------------------------------------------

def tunnel_socket(server):
    # The tunnel address appears only when OpenVPN has brought its device up: bind ahead of it.
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.IPPROTO_IP, IP_FREEBIND, 1)
    sock.bind((server["tunnel_address"], config.TUNNEL_SERVICE_PORT))
    sock.listen(16)
    sock.setblocking(False)
    return sock


def tunnel_handler(server):
    net = ipaddress.ip_network(server["tunnel_net"])
    own = ipaddress.ip_address(server["tunnel_address"])

    async def handle(reader, writer):
        peer = ipaddress.ip_address(writer.get_extra_info("peername")[0])
        try:
            # Only a client that came through the tunnel has an address of its subnet.
            if peer not in net or peer == own:
                return
            writer.write(f"hello from {server['country']}\n".encode("utf-8"))
            await writer.drain()
            left = 65536
            while left > 0:
                data = await asyncio.wait_for(reader.read(min(left, 4096)), 10)
                if not data:
                    break
                left -= len(data)
                writer.write(data)
                await writer.drain()
        except (asyncio.TimeoutError, ConnectionError):
            pass
        finally:
            writer.close()
    return handle


async def start_all(world, state, list_body, test_docs, flags):
    """Binds every responder; returns the objects to keep alive."""
    loop = asyncio.get_running_loop()
    keep = []
    dns_dir = os.path.join(state, "dns")
    os.makedirs(dns_dir, exist_ok=True)
    for entry in world["resolvers"]:
        resolver = Resolver(loop, entry, world["answers"], dns_dir)
        transport, _ = await loop.create_datagram_endpoint(lambda r=resolver: DnsUdp(r),
                                                           local_addr=(entry["address"], 53))
        server = await asyncio.start_server(lambda rd, wr, r=resolver: dns_tcp(r, rd, wr),
                                            entry["address"], 53)
        keep += [transport, server]
    echoes = [(r["address"], r["echo_ms"]) for r in world["resolvers"]]
    echoes += [(s["address"], s["echo_ms"]) for s in world["servers"]]
    svc = world["service"]
    echoes += [(a, svc["echo_ms"]) for a in (svc["address"], svc["address6"]) if a]
    keep += start_echo(loop, {address: delay for address, delay in echoes if delay != "drop"})

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    pki = os.path.join(state, "pki")
    ctx.load_cert_chain(os.path.join(pki, "service.pem"), os.path.join(pki, "service.key"))
    service = Service(world, list_body, test_docs, flags, os.path.join(state, "http.jsonl"))
    for address in (a for a in (svc["address"], svc["address6"]) if a):
        keep.append(await asyncio.start_server(service.handle, address, 443, ssl=ctx,
                                               ssl_handshake_timeout=10))
        # The same paths in cleartext on port 80: what a downgrade would reach.
        keep.append(await asyncio.start_server(
            lambda rd, wr: service.handle(rd, wr, scheme="http"), address, 80))
    for server in world["servers"]:
        if server["openvpn"]:
            keep.append(await asyncio.start_server(tunnel_handler(server),
                                                   sock=tunnel_socket(server)))
    return keep
