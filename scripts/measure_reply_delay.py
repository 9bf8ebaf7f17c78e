#!/usr/bin/env python3
"""Measures how long a pump's reply on one connection takes while another client sends
a big message to the same listener.

Starts Tessaly headless with the BD Alaris pump listening, asks it for its status on a quiet
connection a few times alone, then again while a second connection sends BIG bytes of control
characters, and prints the reply times. The pump lets a message gather for its pass time
(200 ms) before it answers, so that much is the floor.

Usage: scripts/measure_reply_delay.py [EXECUTABLE] [BIG_MIB]
"""
import socket
import subprocess
import sys
import threading
import time

exe = sys.argv[1] if len(sys.argv) > 1 else "build-tests/tessaly"
big_mib = int(sys.argv[2]) if len(sys.argv) > 2 else 4


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connect(port, deadline=10.0):
    end = time.monotonic() + deadline
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=10)
        except OSError:
            if time.monotonic() > end:
                raise
            time.sleep(0.1)


def ask(conn):
    start = time.monotonic()
    conn.sendall(b"status?")
    reply = b""
    while not reply.endswith(b"</Pump>\r\n"):
        chunk = conn.recv(65536)
        if not chunk:
            raise RuntimeError("the pump closed the connection")
        reply += chunk
    return (time.monotonic() - start) * 1000


def main():
    port = free_port()
    program = subprocess.Popen([exe, "--headless", "--do", "load BD Alaris Infusion Pump", "--do", "tick cbEnabled",
                                "--do", f"set ePort {port}", "--do", "tick cbStartPump1", "--do", "click bOpenPort"],
                               stdout=subprocess.DEVNULL)
    try:
        quiet = connect(port)
        alone = [ask(quiet) for _ in range(5)]
        print("alone:      " + " ".join(f"{ms:6.0f}" for ms in alone) + "  ms")

        sender = connect(port)
        flood = threading.Thread(target=sender.sendall, args=(bytes([1]) * (big_mib << 20),))
        flood.start()
        during = [ask(quiet) for _ in range(5)]
        flood.join()
        print(f"{big_mib} MiB sent: " + " ".join(f"{ms:6.0f}" for ms in during) + "  ms")
        print(f"worst delay beyond the quiet case: {max(during) - max(alone):.0f} ms")
    finally:
        program.terminate()
        program.wait(timeout=10)


if __name__ == "__main__":
    main()
