#!/usr/bin/env python3
"""Stands in for openvpn under the extension (VELQUOR_OPENVPN): connects to its management
socket, answers the provider's "state on all", reports connected, then flaps between reconnecting and connected COUNT times (the
environment's FLOOD_STATES, default 40000) and exits, so the tunnel ends."""
import os
import socket
import sys
import time

path = sys.argv[sys.argv.index("--management") + 1]
sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
sock.connect(path)
got = b""
while b"state on all" not in got:
    data = sock.recv(4096)
    if not data:
        sys.exit(1)
    got += data
sock.sendall(b"SUCCESS: real-time state notification set to ON\r\nEND\r\n")
now = int(time.time())
state = f">STATE:{now},{{}},SUCCESS,10.8.0.2,203.0.113.101,1194,,\r\n"
sock.sendall(state.format("CONNECTED").encode())
time.sleep(0.5)
flap = (state.format("RECONNECTING") + state.format("CONNECTED")).encode()
for _ in range(int(os.environ.get("FLOOD_STATES", "40000"))):
    sock.sendall(flap)
sock.close()
