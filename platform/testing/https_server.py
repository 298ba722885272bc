#!/usr/bin/env python3
"""The tests' local HTTPS server (vtest::LocalHttpsServer starts it).

Usage: https_server.py DIR. Makes two test CAs and a server certificate for "localhost" (signed by
the first) in DIR, listens on 127.0.0.1 (a free port), prints the port and its pid, and serves
until it is killed or its parent goes away. Paths: /ok, /status-500, /redirect (to /ok),
/redirect-loop, /huge (40 MiB, no length), /silent (never answers),
/held (answers once /release has been asked for: a reply that waits for the test, not for a
guess at the machine's speed), /release, /downgrade (to /ok over http), /drip (a byte every
0.2 s), /trickle (1 KB every 0.1 s, never ending), and the world's test images (tools/world):
/test/image.png and the others,
/test/slow.png (the PNG after 1.5 s); anything else is 404."""
import http.server
import os
import ssl
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "world"))
from worldlib import content  # noqa: E402

IMAGES = content.test_images()


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_ca(d, name):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", f"{d}/{name}.key", "-out", f"{d}/{name}.pem", "-days", "2",
            "-subj", f"/CN={name}")


def make_certs(d):
    make_ca(d, "ca")
    make_ca(d, "other-ca")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", f"{d}/server.key", "-out", f"{d}/server.csr", "-subj", "/CN=localhost")
    with open(f"{d}/ext.cnf", "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", f"{d}/server.csr", "-CA", f"{d}/ca.pem", "-CAkey",
            f"{d}/ca.key", "-CAcreateserial", "-out", f"{d}/server.pem", "-days", "2",
            "-extfile", f"{d}/ext.cnf")


RELEASED = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        try:
            if path == "/test/slow.png":
                time.sleep(1.5)
                path = "/test/image.png"
            if path in IMAGES:
                status, body, ctype = IMAGES[path]
                self.reply(status, body, [("Content-Type", ctype)])
            elif self.path == "/ok":
                self.reply(200, b"hello", [("X-Test", "yes")])
            elif self.path == "/status-500":
                self.reply(500, b"server trouble")
            elif self.path == "/redirect":
                self.reply(302, b"", [("Location", "/ok")])
            elif self.path == "/redirect-loop":
                self.reply(302, b"", [("Location", "/redirect-loop")])
            elif self.path == "/huge":
                self.send_response(200)
                self.end_headers()
                chunk = b" " * 65536
                for _ in range(40 * 16):
                    self.wfile.write(chunk)
            elif self.path == "/downgrade":
                port = self.server.server_address[1]
                self.reply(302, b"", [("Location", f"http://localhost:{port}/ok")])
            elif self.path in ("/drip", "/trickle"):
                self.send_response(200)
                self.end_headers()
                size, pause = (1, 0.2) if self.path == "/drip" else (1024, 0.1)
                for _ in range(600):
                    self.wfile.write(b" " * size)
                    self.wfile.flush()
                    time.sleep(pause)
            elif self.path == "/held":
                RELEASED.wait(60)
                self.reply(200, b"late")
            elif self.path == "/release":
                RELEASED.set()
                self.reply(200, b"")
            elif self.path == "/silent":
                time.sleep(60)
            else:
                self.reply(404, b"")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


def main():
    d = sys.argv[1]
    make_certs(d)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(f"{d}/server.pem", f"{d}/server.key")
    server.socket = context.wrap_socket(server.socket, server_side=True)
    parent = os.getppid()

    def watch_parent():
        while os.getppid() == parent:
            time.sleep(0.2)
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()
    print(server.server_address[1], os.getpid(), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
