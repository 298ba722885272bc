#!/usr/bin/env python3
"""A local HTTP server with the world's test images (tools/world), for the image loader's tests.

Prints its port and pid, then serves on 127.0.0.1 until killed or its parent goes away. Paths: the
world's /test/ images, /test/slow.png (the PNG after 1.5 s); anything else is 404."""
import http.server
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tools", "world"))
from worldlib import content  # noqa: E402

IMAGES = content.test_images()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/test/slow.png":
            time.sleep(1.5)
            path = "/test/image.png"
        status, body, ctype = IMAGES.get(path, (404, b"not found\n", "text/plain"))
        try:
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], os.getpid(), flush=True)
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)
    threading.Thread(target=watch, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
