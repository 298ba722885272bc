#!/usr/bin/env python3
"""Stands in for openvpn under the tunnel provider (VELQUOR_OPENVPN) in tests that run no
tunnel: connects to the management socket the provider names, waits for its release and then
plays what FAKE_ENGINE says:
  connect        the states of a connection, up to CONNECTED; exits 0 on "signal SIGTERM"
  reconnect      connects, loses the server, holds again and, once released, connects again
  auth-failure   the server refuses the credentials, as the engine reports it, and exits 1
  exit:N         exits with status N while connecting
  up-exit:N      connects, then exits with status N
  silent         stays at WAIT (a server that never answers) until it is ended
  no-management  never connects to the management socket
The configuration it got on descriptor 3 goes to FAKE_ENGINE_RECORD when that is set."""
import os
import signal
import socket
import sys
import time

mode = os.environ.get("FAKE_ENGINE", "connect")
record = os.environ.get("FAKE_ENGINE_RECORD")
if record:
    with open(record, "w") as out, os.fdopen(3, "r") as config:
        out.write(config.read())
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
if mode == "no-management":
    while True:
        time.sleep(60)

path = sys.argv[sys.argv.index("--management") + 1]
sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
sock.connect(path)
received = b""


def expect(command):
    """Reads until the provider sent `command`; the provider closing means it is gone."""
    global received
    while command.encode() not in received:
        data = sock.recv(4096)
        if not data:
            sys.exit(0)
        received += data
    received = received[received.index(command.encode()) + len(command):]


def state(name, detail=""):
    sock.sendall(f">STATE:{int(time.time())},{name},{detail},10.8.0.2,203.0.113.101,1194,,\r\n"
                 .encode())


expect("hold release")
sock.sendall(b"SUCCESS: hold release succeeded\r\n")
print("released", flush=True)
if mode.startswith("exit:"):
    state("WAIT")
    sys.exit(int(mode.split(":", 1)[1]))
if mode == "auth-failure":
    state("AUTH")
    sock.sendall(b">PASSWORD:Verification Failed: 'Auth'\r\n")
    state("EXITING", "auth-failure")
    sys.exit(1)
if mode == "silent":
    state("RESOLVE")
    state("WAIT")
else:
    for name in ("RESOLVE", "WAIT", "AUTH", "GET_CONFIG", "ASSIGN_IP", "ADD_ROUTES", "CONNECTED"):
        state(name, "SUCCESS" if name == "CONNECTED" else "")
    if mode.startswith("up-exit:"):
        sys.exit(int(mode.split(":", 1)[1]))
    if mode == "reconnect":
        state("RECONNECTING", "connection-reset")
        sock.sendall(b">HOLD:Waiting for hold release:5\r\n")
        expect("hold release")
        state("WAIT")
        state("CONNECTED", "SUCCESS")
expect("signal SIGTERM")
state("EXITING", "exit-with-notification")
sys.exit(0)
