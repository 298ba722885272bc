"""What the world serves: test PKI, OpenVPN configurations, the server list and flag images."""
import base64
import ctypes
import ctypes.util
import json
import os
import struct
import subprocess
import zlib

from . import config


def _openssl(*args, stdin=None):
    r = subprocess.run(["openssl", *args], input=stdin, capture_output=True)
    if r.returncode != 0:
        raise RuntimeError(f"openssl {args[0]} failed: {r.stderr.decode(errors='replace').strip()}")
    return r.stdout


def make_pki(d, service_host, service_addrs):
    """A test CA, the service's certificate and one server and one client certificate for OpenVPN.

    EC keys (prime256v1) keep this fast. Everything lands in d, which the caller keeps 0700.
    """
    p = lambda name: os.path.join(d, name)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2"]
    _openssl("req", "-x509", *ec, "-keyout", p("ca.key"), "-out", p("ca.pem"),
             "-subj", "/CN=Velquor World Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    san = ",".join([f"DNS:{service_host}"] + [f"IP:{a}" for a in service_addrs])
    leaves = {
        "service": (service_host, ["subjectAltName=" + san, "extendedKeyUsage=serverAuth"]),
        "vpn-server": ("velquor-vpn-server", ["extendedKeyUsage=serverAuth"]),
        "vpn-client": ("velquor-vpn-client", ["extendedKeyUsage=clientAuth"]),
    }
    # The leaves are independent: sign them side by side, each in one step.
    procs = {}
    for name, (cn, exts) in leaves.items():
        exts = ["basicConstraints=critical,CA:FALSE",
                "keyUsage=critical,digitalSignature,keyAgreement"] + exts
        procs[name] = subprocess.Popen(
            ["openssl", "req", "-x509", "-CA", p("ca.pem"), "-CAkey", p("ca.key"), *ec,
             "-keyout", p(f"{name}.key"), "-out", p(f"{name}.pem"), "-subj", f"/CN={cn}",
             *[a for e in exts for a in ("-addext", e)]],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for name, proc in procs.items():
        _, err = proc.communicate()
        if proc.returncode != 0:
            raise RuntimeError(f"openssl req for {name} failed: {err.decode().strip()}")


def client_credentials(pki_dir):
    """What every client configuration carries inline: the CA, the client's certificate and key."""
    read = lambda name: open(os.path.join(pki_dir, name), encoding="ascii").read().strip()
    return {name: read(name) for name in ("ca.pem", "vpn-client.pem", "vpn-client.key")}


def client_config(server, credentials):
    """The inline OpenVPN client configuration that the list carries for one server."""
    read = credentials.__getitem__
    proto = "udp6" if ":" in server["address"] else "udp"
    return "\n".join([
        "client", "dev tun", f"proto {proto}", f"remote {server['address']} {config.OPENVPN_PORT}",
        "nobind", "remote-cert-tls server", "cipher AES-256-GCM", "data-ciphers AES-256-GCM",
        "verb 3",
        "<ca>", read("ca.pem"), "</ca>",
        "<cert>", read("vpn-client.pem"), "</cert>",
        "<key>", read("vpn-client.key"), "</key>", ""])


def server_config(server, pki_dir, run_dir):
    p = lambda name: os.path.join(pki_dir, name)
    net = server["tunnel_net"].split("/")[0]
    proto = "udp6" if ":" in server["address"] else "udp"
    return "\n".join([
        f"local {server['address']}", f"port {config.OPENVPN_PORT}", f"proto {proto}",
        f"dev {server['tun_dev']}", "dev-type tun", "topology subnet",
        f"server {net} 255.255.255.0", f"ca {p('ca.pem')}", f"cert {p('vpn-server.pem')}",
        f"key {p('vpn-server.key')}", "dh none", "duplicate-cn", "cipher AES-256-GCM",
        "data-ciphers AES-256-GCM", "keepalive 10 60", "verb 3",
        # As a real VPN service does: the client sends all its IPv4 traffic through the tunnel.
        'push "redirect-gateway def1"',
        # A restart (SIGUSR1) tells the clients, so a test can drop them and see them return.
        "explicit-exit-notify 1",
        f"writepid {os.path.join(run_dir, 'openvpn.pid')}", ""])


class _Libcrypto:
    """AES-256-CBC with PKCS#7 padding from OpenSSL's own library, called in this process: a
    world of many servers encrypts every configuration in milliseconds, where a process a
    configuration would start thousands of programs at once."""

    def __init__(self):
        name = ctypes.util.find_library("crypto")
        if not name:
            raise RuntimeError("libcrypto not found (install openssl)")
        lib = ctypes.CDLL(name)
        lib.EVP_CIPHER_CTX_new.restype = ctypes.c_void_p
        lib.EVP_CIPHER_CTX_free.argtypes = [ctypes.c_void_p]
        lib.EVP_aes_256_cbc.restype = ctypes.c_void_p
        lib.EVP_EncryptInit_ex.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                                           ctypes.c_char_p, ctypes.c_char_p]
        lib.EVP_EncryptUpdate.argtypes = [ctypes.c_void_p, ctypes.c_void_p,
                                          ctypes.POINTER(ctypes.c_int), ctypes.c_char_p,
                                          ctypes.c_int]
        lib.EVP_EncryptFinal_ex.argtypes = [ctypes.c_void_p, ctypes.c_void_p,
                                            ctypes.POINTER(ctypes.c_int)]
        self.lib = lib

    def encrypt(self, key, iv, plain):
        lib = self.lib
        if len(key) != 32 or len(iv) != 16:
            raise RuntimeError("AES-256-CBC needs a 32-byte key and a 16-byte IV")
        ctx = lib.EVP_CIPHER_CTX_new()
        if not ctx:
            raise RuntimeError("EVP_CIPHER_CTX_new failed")
        try:
            out = ctypes.create_string_buffer(len(plain) + 16)
            n, last = ctypes.c_int(0), ctypes.c_int(0)
            if (lib.EVP_EncryptInit_ex(ctx, lib.EVP_aes_256_cbc(), None, key, iv) != 1 or
                    lib.EVP_EncryptUpdate(ctx, ctypes.addressof(out), ctypes.byref(n), plain,
                                          len(plain)) != 1 or
                    lib.EVP_EncryptFinal_ex(ctx, ctypes.addressof(out) + n.value,
                                            ctypes.byref(last)) != 1):
                raise RuntimeError("AES-256-CBC encryption failed")
            return out.raw[:n.value + last.value]
        finally:
            lib.EVP_CIPHER_CTX_free(ctx)


_libcrypto = None


def encrypt_configs(texts, settings, wrapped=False):
    """Base64 of AES-256-CBC (PKCS#7) under the build's key and IV, as `openssl enc -aes-256-cbc
    -K <key hex> -iv <iv hex> -base64` writes it: on one line (its -A), or `wrapped` in lines of
    64 characters."""
    global _libcrypto
    _libcrypto = _libcrypto or _Libcrypto()
    key = settings["server_config_key"].encode("ascii")
    iv = settings["server_config_iv"].encode("ascii")
    out = []
    for text in texts:
        b64 = base64.b64encode(_libcrypto.encrypt(key, iv, text.encode("utf-8"))).decode("ascii")
        out.append("\n".join(b64[i:i + 64] for i in range(0, len(b64), 64)) if wrapped else b64)
    return out


def png(width, height, rows):
    """A minimal RGB PNG: rows is a list of bytes objects of width*3 bytes each."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def flag_png(country):
    """Three horizontal stripes with colours drawn from the name, so each flag looks different."""
    seed = zlib.crc32(country.encode("utf-8"))
    colours = [bytes(((seed >> (8 * k + s)) & 0xff for s in (0, 3, 6))) for k in range(3)]
    width, height = 48, 32
    rows = [colours[y * 3 // height] * width for y in range(height)]
    return png(width, height, rows)


# The plain text of the "sixteen" document's configuration: exactly one AES block.
SIXTEEN_BYTES = "client\ndev tun1\n"
# The key the "wrong-key" document's configuration is encrypted with: not the build's.
WRONG_KEY = "WrongWrongWrongWrongWrongWrong!!"
# What the "script" document's configuration adds before its <ca>.
SCRIPT_LINES = "up /bin/sh\nscript-security 2\n"


def test_documents(world, texts, confs, list_body):
    """The documents under /test/ besides the normal list: name -> (status, body). Each list entry
    points at the service's own address, which answers echoes at once. The valid configurations
    are the first server's (vpn/<slug>/client.ovpn), so that a test can check what decrypts."""
    settings, address = world["settings"], world["service"]["address"]
    host = world["service"]["host"]

    def entry(country, conf, **extra):
        item = {"country": country, "flag_url_big": f"https://{host}/flags/test.png",
                "conf": conf, "ip": address}
        item.update(extra)
        return item

    def doc(*items):
        return (200, json.dumps(list(items), indent=1).encode("utf-8"))

    # A world without servers still serves them all, with the short text as the configuration.
    plain = texts[0] if texts else SIXTEEN_BYTES
    conf = confs[0] if confs else encrypt_configs([plain], settings)[0]
    wrong = encrypt_configs([plain], dict(settings, server_config_key=WRONG_KEY))[0]
    sixteen = encrypt_configs([SIXTEEN_BYTES], settings)[0]
    wrapped = encrypt_configs([plain], settings, wrapped=True)[0]
    # The first configuration with a directive that would run a program on the device.
    script = encrypt_configs([plain.replace("<ca>", SCRIPT_LINES + "<ca>", 1)], settings)[0]
    missing = [entry("No country", conf), entry("No flag", conf), entry("No conf", conf),
               entry("No ip", conf), entry("Number ip", conf, ip=7)]
    for item, key in zip(missing, ("country", "flag_url_big", "conf", "ip")):
        del item[key]
    # 20 bytes: not a whole number of AES blocks.
    non_block = base64.b64encode(bytes(range(20))).decode("ascii")
    return {
        "status-500": (500, list_body),
        "not-array": (200, b'{"servers": "not an array"}'),
        "broken": (200, list_body[:max(1, len(list_body) // 2)]),
        "empty": (200, b"[]"),
        "germany": doc(entry("Germany", conf), entry("Germany", conf), entry("Germany", conf)),
        "suffix-first": doc(entry("A - 1", conf), entry("A", conf)),
        "is-free": doc(entry("F1", conf, is_free="false"), entry("F2", conf, is_free="False"),
                       entry("F3", conf, is_free="true"), entry("F4", conf, is_free=0),
                       entry("F5", conf, is_free=False), entry("F6", conf)),
        "missing-keys": doc(entry("Before", conf), *missing, entry("After", conf)),
        "wrong-key": doc(entry("Wrong key", wrong), entry("Right key", conf)),
        "non-block": doc(entry("Non block", non_block), entry("Whole blocks", conf)),
        "sixteen": doc(entry("Sixteen", sixteen)),
        "wrapped": doc(entry("Wrapped", wrapped)),
        "script": doc(entry("Scripted", script)),
        # Hostile replies: a top-level string that would steer a terminal and forge the shell's
        # own lines if printed raw; "downgrade" and "drip" are served by the service itself.
        "terminal": (200, json.dumps(TERMINAL_TEXT).encode("utf-8")),
    }


# What the "terminal" document says: colours, a window title, a screen clear, and lines that look
# like the device shell's.
TERMINAL_TEXT = ("\x1b[31mred\x1b[0m\x1b]0;owned\x07\x1b[2J\r\nphone: opened https://evil.test\n"
                 "> tap startButton\n\x9b6n")


# A 24x16 baseline JPEG (made once with libjpeg): the world has no JPEG encoder of its own.
JPEG_24x16 = base64.b64decode(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAx"
    "NDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIy"
    "MjIyMjIyMjL/wAARCAAQABgDASIAAhEBAxEB/8QAFwAAAwEAAAAAAAAAAAAAAAAAAAUGB//EABgQAAIDAAAAAAAAAAAAAAAAAAAE"
    "BSIx/8QAFgEBAQEAAAAAAAAAAAAAAAAABQQG/8QAHREAAgEEAwAAAAAAAAAAAAAAAAUhAQIDMQQjYf/aAAwDAQACEQMRAD8AzdaE"
    "yo4WhMqVy0JlBwtCZQtztPQ1W51JIrQmUA0ZaEyoBV7Sdm94znrpJ//Z")


def huge_png(width, height):
    """A valid PNG header claiming `width` x `height` pixels, with one tiny compressed row block."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\x00" * 64)) + chunk(b"IEND", b""))


def bomb_png(width=64, height=64, zeros=200 << 20):
    """A `width` x `height` PNG whose image data inflates to `zeros` bytes of zeros: far more than
    its pixels need. Made in pieces, so the world never holds the inflated bytes."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    packer, block, data = zlib.compressobj(9), b"\x00" * (1 << 20), []
    for _ in range(zeros >> 20):
        data.append(packer.compress(block))
    data.append(packer.flush())
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", b"".join(data)) + chunk(b"IEND", b""))


def test_images():
    """Images for the image loader's tests, by path: good ones, damaged ones and a bomb."""
    png = flag_png("Test")
    return {
        "/test/image.png": (200, png, "image/png"),
        "/test/image.jpg": (200, JPEG_24x16, "image/jpeg"),
        "/test/not-image.png": (200, b"<html>not an image</html>\n", "image/png"),
        "/test/truncated.png": (200, png[:len(png) // 2], "image/png"),
        "/test/truncated.jpg": (200, JPEG_24x16[:len(JPEG_24x16) // 2], "image/jpeg"),
        "/test/huge-dimensions.png": (200, huge_png(100000, 100000), "image/png"),
    }


def server_list(world, confs):
    host = world["service"]["host"]
    items = []
    for server, conf in zip(world["servers"], confs):
        item = {"country": server["country"]}
        if "is_free" in server:
            item["is_free"] = server["is_free"]
        item["flag_url_big"] = f"https://{host}/flags/{server['slug']}.png"
        item["conf"] = conf
        item["ip"] = server["address"]
        items.append(item)
    return json.dumps(items, indent=1).encode("utf-8")
