#!/usr/bin/env python3
"""Stands in for openvpn under the tunnel provider (VELQUOR_OPENVPN) in tests that run no
tunnel: connects to the management socket the provider names and plays what FAKE_ENGINE says,
without waiting for the provider, as openvpn does. Like openvpn it keeps its states: they are
sent as they happen only once "state on" was asked, and "state on all" first gets the ones
before, untagged, up to "END".
  connect        the states of a connection, up to CONNECTED, all before it reads a command
                 (so they reach the provider as history); exits 0 on "signal SIGTERM"
  reconnect      connects, is asked for its states, then loses the server and connects again
  auth-failure   the server refuses the credentials, as the engine reports it, and exits 1 at
                 once, whether or not its link was taken
  exit:N         exits with status N while connecting
  up-exit:N      connects, is asked for its states, then exits with status N
  silent         stays at WAIT (a server that never answers) until it is ended
  no-management  never connects to the management socket
Once it answered "state on all" it prints "states sent"; "signal SIGUSR1" restarts its session
(printing "restarted"), which connects again. The configuration it got on
descriptor 3 goes to FAKE_ENGINE_RECORD when that is set."""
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
sock.sendall(b">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info\r\n")
received = b""
history = []
realtime = False


def state(name, detail=""):
    entry = f"{int(time.time())},{name},{detail},10.8.0.2,203.0.113.101,1194,,"
    history.append(entry)
    if realtime:
        sock.sendall(f">STATE:{entry}\r\n".encode())


def serve(until):
    """Answers the provider's commands until one is `until`; the provider closing means it is
    gone."""
    global received, realtime
    while True:
        while b"\n" in received:
            line, received = received.split(b"\n", 1)
            command = line.decode().strip()
            if command == "state on all":
                realtime = True
                sock.sendall(b"SUCCESS: real-time state notification set to ON\r\n" +
                             b"".join(f"{entry}\r\n".encode() for entry in history) + b"END\r\n")
                print("states sent", flush=True)
            elif command == "signal SIGTERM":
                sock.sendall(b"SUCCESS: signal SIGTERM thrown\r\n")
            elif command == "signal SIGUSR1":
                # A restart: the session is made again and connects.
                sock.sendall(b"SUCCESS: signal SIGUSR1 thrown\r\n")
                print("restarted", flush=True)
                for name in ("RECONNECTING", "WAIT", "AUTH", "GET_CONFIG", "CONNECTED"):
                    state(name, "SUCCESS" if name == "CONNECTED" else "")
            if command == until:
                return
        data = sock.recv(4096)
        if not data:
            sys.exit(0)
        received += data


state("CONNECTING")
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
    if mode.startswith("up-exit:") or mode == "reconnect":
        serve("state on all")
    if mode.startswith("up-exit:"):
        sys.exit(int(mode.split(":", 1)[1]))
    if mode == "reconnect":
        state("RECONNECTING", "connection-reset")
        state("WAIT")
        state("CONNECTED", "SUCCESS")
serve("signal SIGTERM")
state("EXITING", "exit-with-notification")
sys.exit(0)
