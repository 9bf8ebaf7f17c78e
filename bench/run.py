#!/usr/bin/env python3
"""Measures Tessaly's BD Alaris pump on loopback beside two baselines in the same run, an
epoll responder and (when installed) a Mountebank TCP imposter answering the same document,
then prints a table and writes every figure as a JSON line. Run through scripts/bench.

Usage: run.py BUILD_DIR [--quick] [--only STEP] [--compare OLD.jsonl [NEW.jsonl]]
"""
import argparse
import datetime
import json
import os
import random
import resource
import secrets
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

PUMP = "BD Alaris Infusion Pump"
SYSTEMS = ("tessaly", "mountebank", "epoll")


# --- the measured processes -------------------------------------------------------------

def cpu_times(pid):
    """CPU time to the nanosecond per thread: clock ticks are too coarse for an idle
    process over a few seconds."""
    times = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                times[task] = int(stat.read().split()[0])
        except OSError:
            pass
    return times


def cpu_since(pid, before):
    """Seconds of CPU since `before`, over the threads alive now; a thread that ended in
    between (one of an earlier load's connections) takes its time with it."""
    return sum(ns - before.get(task, 0) for task, ns in cpu_times(pid).items()) / 1e9


def status_field(pid, name):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process, limit=20.0, host="127.0.0.1"):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if process.poll() is not None:
            raise RuntimeError(f"{process.args[0]} ended with status {process.returncode}")
        try:
            socket.create_connection((host, port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.002)
    raise RuntimeError(f"nothing listens on {host}:{port}")


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


# The control API's token, passed as a lab passes its own.
CONTROL_TOKEN = secrets.token_hex(16)


def control_request(port, path, data=None):
    return urllib.request.Request(f"http://127.0.0.1:{port}{path}", data,
                                  headers={"Authorization": f"Bearer {CONTROL_TOKEN}"})


class Tessaly:
    """One Release tessaly, headless, with a pump listening on each port, and whatever
    `listeners` start: (name, actions given the port) pairs, each on a port of its own."""

    def __init__(self, bench, pumps=1, control=False, listeners=(), actions=()):
        self.ports = [free_port() for _ in range(pumps)]
        self.control = free_port() if control else None
        actions = list(actions)
        self.listeners = {}
        for name, start in listeners:
            self.listeners[name] = free_port()
            actions += start(self.listeners[name])
        for number, port in enumerate(self.ports, 1):
            panel = "BDAlarisInfusionPump" + (str(number) if number > 1 else "")
            actions += [f"load {PUMP}", f"tick {panel}.cbEnabled", f"set {panel}.ePort {port}",
                        f"tick {panel}.cbStartPump1", f"click {panel}.bOpenPort"]
        command = [bench.tessaly, "--headless"] + [arg for a in actions for arg in ("--do", a)]
        if self.control:
            command += ["--control", str(self.control), "--control-token", CONTROL_TOKEN]
        started = time.monotonic()
        self.process = subprocess.Popen(command, cwd=bench.home, env=bench.env, stdout=subprocess.DEVNULL)
        wait_for_port(self.ports[-1], self.process)
        self.startup = time.monotonic() - started
        self.pid = self.process.pid
        self.port = self.ports[0]

    def close(self):
        stop(self.process)


class Responder:
    def __init__(self, bench):
        self.port = free_port()
        self.process = subprocess.Popen([bench.responder, str(self.port), bench.reply_file])
        wait_for_port(self.port, self.process)
        self.pid = self.process.pid

    def close(self):
        stop(self.process)


class Mountebank:
    def __init__(self, bench):
        self.admin = free_port()
        self.port = free_port()
        self.process = subprocess.Popen(
            ["node", bench.mountebank, "start", "--port", str(self.admin), "--loglevel", "error",
             "--logfile", os.path.join(bench.home, "mb.log"), "--pidfile", os.path.join(bench.home, "mb.pid")],
            cwd=bench.home, stdout=subprocess.DEVNULL)
        wait_for_port(self.admin, self.process, 60)
        imposter = {"protocol": "tcp", "port": self.port, "mode": "text",
                    "stubs": [{"responses": [{"is": {"data": bench.reply.decode("latin-1")}}]}]}
        request = urllib.request.Request(f"http://127.0.0.1:{self.admin}/imposters", json.dumps(imposter).encode(),
                                         {"Content-Type": "application/json"})
        urllib.request.urlopen(request, timeout=30).read()
        wait_for_port(self.port, self.process)
        self.pid = self.process.pid

    def close(self):
        stop(self.process)


# --- the load -------------------------------------------------------------------------

def run_load(bench, target, connections, rate, seconds, settle_ms):
    """Holds or asks on `connections` connections; the target's CPU counts from ready to done."""
    command = [bench.load, "--port", str(target.port), "--connections", str(connections), "--rate", str(rate),
               "--seconds", str(seconds), "--settle-ms", str(settle_ms)]
    load = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if load.stdout.readline().strip() != "ready":
        load.wait()
        raise RuntimeError(f"the load on {connections} connections did not start")
    cpu, started = cpu_times(target.pid), time.monotonic()
    threads = status_field(target.pid, "Threads")
    result = json.loads(load.stdout.readline())
    result["cpu"] = cpu_since(target.pid, cpu)
    result["elapsed"] = time.monotonic() - started
    result["threads"] = max(threads, status_field(target.pid, "Threads"))
    result["rss_mb"] = status_field(target.pid, "VmHWM") / 1024
    load.stdin.close()
    load.wait()
    return result


def ask(connection):
    started = time.monotonic()
    connection.sendall(b"status?")
    reply = b""
    while not reply.endswith(b"\r\n"):
        chunk = connection.recv(65536)
        if not chunk:
            raise RuntimeError("the pump closed the connection")
        reply += chunk
    return (time.monotonic() - started) * 1000, reply


AXIS = ("Axis", lambda port: ["load Axis", f"set Axis.ePort {port}", "tick Axis.cbEnabled"])
WEBALARM = ("WebAlarm", lambda port: ["load WebAlarm", f"set WebAlarm.ePort {port}", "choose WebAlarm.rbServer",
                                      "tick WebAlarm.cbEnabled"])
DEDALUS = ("Dedalus", lambda port: ["load Dedalus Ormaweb", f"set DedalusOrmaweb.ePort {port}",
                                    "click DedalusOrmaweb.bStart"])
def egateway7_logs(home):
    """A folder with one alarm log for eGateway 7 to send from."""
    folder = os.path.join(home, "egateway7-logs")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "ALARMS_EGATEWAY_20190805.LOG"), "w") as log:
        log.write("10:00:00.000 RX: MSH|A1\r\n")
    return folder


# Clients that a middleware floods once they have connected to it: (name, actions given its port
# and the bench's folder).
FLOODED_CLIENTS = (
    ("eGateway", lambda port, home: ["load Mindray eGateway Alarm Channel", "tick cbEnabled", f"set ePort {port}",
                                     f"set ePortResult {port}", "click bStartAlarm"]),
    ("eGateway 7", lambda port, home: ["load eGateway7", "tick cbEnabled", f"set ePort {port}",
                                       f"set eResultPort {port}", f"set eFolder {egateway7_logs(home)}",
                                       "set secAlarm 1", "tick cAuto"]),
    ("NK pager", lambda port, home: ["load NK Pager Gateway", "tick cbEnabled", f"set ePort {port}",
                                     "choose rbImageNo", "click bSendAlarm"]))
RANDOM = os.urandom(16 << 20)
# A small observation message, as a monitor sends many of.
HL7_SMALL = (b"\x0bMSH|^~\\&|MON|ICU|ORMAWEB|H|20261217101500||ORU^R01|1|P|2.3\r"
             b"PID|||12345||Rossi^Mario||19600101|M\rPV1||I|ICU^^B1\rOBR|1|||MON\r"
             b"OBX|1|NM|HR||72|bpm\rOBX|2|NM|SPO2||98|%\r\x1c\r")


def flood(port, total, connections=1, seconds=None):
    """Sends random bytes to port on each connection, `total` bytes in all or for `seconds`;
    returns the bytes sent."""
    sent = [0] * connections

    def one(index):
        end = time.monotonic() + seconds if seconds else None
        with socket.create_connection(("127.0.0.1", port)) as connection:
            offset = 0
            while (end is None and sent[index] < total // connections) or (end and time.monotonic() < end):
                chunk = RANDOM[offset:offset + (1 << 20)]
                offset = (offset + len(chunk)) % len(RANDOM)
                connection.sendall(chunk)
                sent[index] += len(chunk)

    threads = [threading.Thread(target=one, args=(i,)) for i in range(connections)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return sum(sent)


def blast_messages(port, message, connections, seconds):
    """Sends `message` over and over on each connection for `seconds`, reading whatever comes back."""
    batch = message * max(1, (64 << 10) // len(message))

    def one():
        with socket.create_connection(("127.0.0.1", port)) as connection:
            done = threading.Event()

            def drain():
                connection.settimeout(0.2)
                while not done.is_set():
                    try:
                        if not connection.recv(1 << 16):
                            return
                    except socket.timeout:
                        pass
                    except OSError:
                        return

            reader = threading.Thread(target=drain)
            reader.start()
            end = time.monotonic() + seconds
            try:
                while time.monotonic() < end:
                    connection.sendall(batch)
            except OSError:
                pass
            done.set()
            reader.join()

    threads = [threading.Thread(target=one) for _ in range(connections)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


class FloodingMiddleware:
    """Accepts connections and sends each `total` random bytes, reading what comes in."""

    def __init__(self, total):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.total, self.sent = total, 0
        self.flooded = threading.Event()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            threading.Thread(target=self.one, args=(connection,), daemon=True).start()

    def one(self, connection):
        threading.Thread(target=lambda: [None for _ in iter(lambda: connection.recv(1 << 16), b"")],
                         daemon=True).start()
        offset = 0
        try:
            while self.sent < self.total:
                chunk = RANDOM[offset:offset + (1 << 20)]
                offset = (offset + len(chunk)) % len(RANDOM)
                connection.sendall(chunk)
                self.sent += len(chunk)
        except OSError:
            pass
        self.flooded.set()

    def close(self):
        self.server.close()


def watched(run, load, control=False):
    """Runs load while a Watch samples run and probes its pump; closes run and returns the watch."""
    try:
        watch = Watch(run, run.port, run.control if control else None)
        load()
        watch.stop()
    finally:
        run.close()
    return watch


class Watch:
    """While it runs: the peak VmRSS of a process, a pump's reply times and, through the
    control API, how long the UI thread takes to run an action."""

    def __init__(self, target, pump_port=None, control=None):
        self.rss, self.replies, self.stalls = [], [], []
        self.done = threading.Event()
        self.threads = [threading.Thread(target=self.sample_rss, args=(target.pid,))]
        if pump_port:
            self.threads.append(threading.Thread(target=self.probe_pump, args=(pump_port,)))
        if control:
            self.threads.append(threading.Thread(target=self.probe_ui, args=(control,)))
        for thread in self.threads:
            thread.start()

    def sample_rss(self, pid):
        while not self.done.is_set():
            self.rss.append(status_field(pid, "VmRSS") / 1024)
            time.sleep(0.02)

    def probe_pump(self, port):
        with socket.create_connection(("127.0.0.1", port)) as connection:
            while not self.done.is_set():
                self.replies.append(ask(connection)[0])
                time.sleep(0.1)

    def probe_ui(self, port):
        while not self.done.is_set():
            started = time.monotonic()
            urllib.request.urlopen(control_request(port, "/actions", b"wait 1"), timeout=60).read()
            self.stalls.append((time.monotonic() - started) * 1000 - 1)
            time.sleep(0.02)

    def stop(self):
        self.done.set()
        for thread in self.threads:
            thread.join()


# --- the figures ----------------------------------------------------------------------

# --- a ward of 1,000 devices from one inventory ------------------------------------------

# Instrument, name prefix, count, what starts it where no `start PANEL` action exists.
WARD = (("BD Alaris Infusion Pump", "Pump", 600, "bOpenPort", ["cbEnabled", "cbStartPump1"]),
        ("GE Carescape B650", "Monitor", 200, "bOpenPort", []),
        ("Dedalus Ormaweb", "Receiver", 100, "bStart", []),
        ("QualcommLife Capsule Smartlinx", "Capsule", 100, "bConnect", ["cbEnabled"]))


def ward_inventory(with_addresses, with_start, scale=1, kinds=WARD):
    """The inventory text, the click actions that start it without `start`, and every pump's
    (host, port). Blocks of 200 at most, so {n} fills one address byte or three port digits:
    each device on 127.x.y.z at its default port, or, without eLocalAddress, on a port of its own.
    `scale` multiplies every count (2.5: a hospital of 2,500 devices)."""
    kinds = tuple((instrument, prefix, round(count * scale), button, ticks)
                  for instrument, prefix, count, button, ticks in kinds)
    described = ", ".join(f"{count} {prefix.lower()}s" for _, prefix, count, _, _ in kinds)
    lines = [f"# {described}.", "defaults:", f"  start: {'true' if with_start else 'false'}", "devices:"]
    clicks, pumps, block = [], [], 0
    for kind, (instrument, prefix, count, button, ticks) in enumerate(kinds):
        for first in range(0, count, 200):
            n = min(200, count - first)
            name = f"{prefix}{first // 200}-{{n:03}}"
            lines += [f"  - instrument: {instrument}", f"    name: {name}", f"    count: {n}"]
            if with_addresses:
                lines.append(f"    address: 127.{10 + kind}.{first // 200}.{{n}}")
            else:
                lines.append(f"    port: {20 + block}{{n:03}}")
            if ticks:
                lines.append(f"    tick: [{', '.join(ticks)}]")
            if kind == 0:
                lines.append(f"    set:\n      eSerialNumber1: \"1350-{first // 200}{{n:03}}\"")
            for number in range(1, n + 1):
                panel = name.replace("{n:03}", f"{number:03}")
                clicks.append(f"click {panel}.{button}")
                if kind == 0:
                    pumps.append((f"127.{10 + kind}.{first // 200}.{number}", 5020) if with_addresses
                                 else ("127.0.0.1", (20 + block) * 1000 + number))
            block += 1
    return "\n".join(lines) + "\n", clicks, pumps


def started_headless(bench, inventory, name, expected):
    """Tessaly headless on the inventory: the process, once it printed that it loaded, and the
    seconds that took."""
    path = os.path.join(bench.home, name)
    with open(path, "w") as out:
        out.write(inventory)
    started = time.monotonic()
    process = subprocess.Popen([bench.tessaly, "--headless", "--devices", path], cwd=bench.home, env=bench.env,
                               stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if not line.startswith(f"load-devices: {expected} devices"):
        stop(process)
        raise RuntimeError(f"{name} did not load: {line.strip()}")
    return process, time.monotonic() - started


def ended_in(process):
    """Seconds from SIGTERM to the end of the process."""
    asked = time.monotonic()
    stop(process)
    return time.monotonic() - asked


async def poll_pumps(pumps, seconds):
    """Asks every pump `status?` once a second on a connection of its own; the answer times in ms."""
    import asyncio
    times, failures = [], [0]

    async def one(host, port):
        try:
            reader, writer = await asyncio.open_connection(host, port)
        except OSError:
            failures[0] += 1
            return
        await asyncio.sleep(random.random())
        end = time.monotonic() + seconds
        try:
            while time.monotonic() < end:
                started = time.monotonic()
                writer.write(b"status?")
                await asyncio.wait_for(reader.readuntil(b"\r\n"), 5)
                times.append((time.monotonic() - started) * 1000)
                await asyncio.sleep(max(0.0, 1 - (time.monotonic() - started)))
        except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
            failures[0] += 1
        writer.close()

    await asyncio.gather(*(one(host, port) for host, port in pumps))
    return times, failures[0]


class Bench:
    def __init__(self, build, quick):
        self.quick = quick
        self.tessaly = os.path.join(build, "tessaly")
        self.load = os.path.join(build, "bench", "tessaly_load")
        self.responder = os.path.join(build, "bench", "tessaly_epoll_responder")
        self.capture = os.path.join(build, "bench", "tessaly_bench")
        mountebank = os.path.join(build, "mountebank", "node_modules", "mountebank", "bin", "mb")
        self.mountebank = mountebank if os.path.exists(mountebank) and shutil.which("node") else None
        self.home = tempfile.mkdtemp(prefix="tessaly-bench-")
        # Settings and logs of the measured runs stay out of the user's own.
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_DATA_HOME=os.path.join(self.home, "data"))
        self.run = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        self.figures = []
        self.notes = []
        self.reply_file = os.path.join(self.home, "reply.bin")

    def add(self, figure, system, value, unit):
        self.figures.append({"run": self.run, "quick": self.quick, "figure": figure, "system": system,
                             "value": round(value, 4), "unit": unit})

    def systems(self):
        made = [("tessaly", lambda: Tessaly(self)), ("epoll", lambda: Responder(self))]
        if self.mountebank:
            made.insert(1, ("mountebank", lambda: Mountebank(self)))
        return made

    def fetch_reply(self):
        pump = Tessaly(self)
        try:
            with socket.create_connection(("127.0.0.1", pump.port)) as connection:
                self.reply = ask(connection)[1]
        finally:
            pump.close()
        with open(self.reply_file, "wb") as out:
            out.write(self.reply)

    def startup(self):
        times = []
        for _ in range(3 if self.quick else 7):
            pump = Tessaly(self)
            times.append(pump.startup)
            pump.close()
        self.add("start-up to window up, automation ran", "tessaly", statistics.median(times) * 1000, "ms")

    def idle(self):
        window = 3 if self.quick else 10
        for name, make in self.systems():
            target = make()
            try:
                for connections in (100, 1000, 5000):
                    result = run_load(self, target, connections, 0, window, 1000 if self.quick else 3000)
                    self.add(f"{connections} idle connections", name, result["cpu"] / result["elapsed"] * 100,
                             "% of a core")
                    self.add(f"threads at {connections} connections", name, result["threads"], "")
            finally:
                target.close()

    def clients(self):
        window = 8 if self.quick else 30
        for connections in (100, 1000):
            for name, make in self.systems():
                target = make()
                try:
                    r = run_load(self, target, connections, 1, window, 500 if self.quick else 2000)
                finally:
                    target.close()
                label = f"{connections} clients x 1 request/s"
                self.add(f"{label}: answered", name, r["answered"] / max(r["sent"], 1) * 100, "% of sent")
                self.add(f"{label}: p50 latency", name, r["p50_ms"], "ms")
                self.add(f"{label}: p99 latency", name, r["p99_ms"], "ms")
                self.add(f"{label}: CPU per 1,000 requests", name, r["cpu"] / max(r["answered"], 1) * 1000, "s")
                self.add(f"{label}: peak RSS", name, r["rss_mb"], "MB")
                self.add(f"{label}: threads", name, r["threads"], "")

    def pane(self):
        """10,000 traffic lines a second (one RX, one TX per request) for 10 s; an action sent
        to the control API runs on the UI thread, so it answers as late as the event loop runs."""
        pump = Tessaly(self, control=True)
        lags, done = [], threading.Event()

        def ask_ui():
            urllib.request.urlopen(control_request(pump.control, "/actions", b"wait 0"), timeout=30).read()

        def probe():
            while not done.is_set():
                started = time.monotonic()
                ask_ui()
                lags.append((time.monotonic() - started) * 1000)
                time.sleep(0.05)

        try:
            quiet = []
            for _ in range(10):
                started = time.monotonic()
                ask_ui()
                quiet.append((time.monotonic() - started) * 1000)
            lines = []
            prober = threading.Thread(target=probe)
            load = threading.Thread(target=lambda: lines.append(run_load(self, pump, 1250, 4, 10, 500)))
            load.start()
            time.sleep(0.7)
            prober.start()
            load.join()
            done.set()
            prober.join()
        finally:
            pump.close()
        result = lines[0]
        lags.sort()
        self.add("pane at 10,000 lines/s: lines/s reached", "tessaly", result["answered"] * 2 / 10, "lines/s")
        self.add("pane at 10,000 lines/s: event-loop lag, quiet", "tessaly", max(quiet), "ms")
        self.add("pane at 10,000 lines/s: event-loop lag, p99", "tessaly",
                 lags[min(len(lags) - 1, int(len(lags) * 0.99))], "ms")
        self.add("pane at 10,000 lines/s: event-loop lag, max", "tessaly", lags[-1], "ms")
        self.add("pane at 10,000 lines/s: lag max / quiet", "tessaly", lags[-1] / max(quiet), "x")

    def big_message(self):
        """A 4 MiB message to one pump; how much later another pump of the same run answers."""
        pumps = Tessaly(self, pumps=2)
        try:
            with socket.create_connection(("127.0.0.1", pumps.ports[1])) as quiet:
                alone = [ask(quiet)[0] for _ in range(5)]
                sender = subprocess.Popen([self.load, "--port", str(pumps.ports[0]), "--send-bytes",
                                           str(4 << 20)], stdout=subprocess.PIPE, text=True)
                sender.stdout.readline()
                during = [ask(quiet)[0] for _ in range(5)]
                sender.wait()
        finally:
            pumps.close()
        self.add("reply of a pump, alone", "tessaly", statistics.median(alone), "ms")
        self.add("reply of a pump while another gets 4 MiB", "tessaly", max(during), "ms")
        self.add("reply with 4 MiB elsewhere / alone", "tessaly", max(during) / statistics.median(alone), "x")

    def floods(self):
        """Random bytes flooding one simulator: memory stays bounded in bytes, and the flood
        slows only the connection it comes on."""
        pump = Tessaly(self, pumps=1)
        try:
            watch = Watch(pump)
            sent = flood(pump.port, (100 if self.quick else 400) << 20)
            watch.stop()
        finally:
            pump.close()
        self.add(f"{sent >> 20} MiB of random bytes to a pump: peak RSS", "tessaly", max(watch.rss), "MB")
        for name, listener in (("Axis", AXIS), ("WebAlarm server", WEBALARM)):
            run = Tessaly(self, pumps=1, control=True, listeners=[listener])
            sent = []
            watch = watched(run, lambda: (time.sleep(0.5), sent.append(flood(run.listeners[listener[0]], 100 << 20)),
                                          time.sleep(0.5)), control=True)
            label = f"{sent[0] >> 20} MiB to {name}"
            self.add_flood(label, watch, "slowest reply of another pump")
            self.add(f"{label}: longest UI-thread stall", "tessaly", max(watch.stalls), "ms")
        seconds = 3 if self.quick else 10
        blast = Tessaly(self, pumps=1, listeners=[AXIS])
        watch = watched(blast, lambda: flood(blast.listeners["Axis"], 0, connections=10, seconds=seconds))
        self.add_flood(f"{seconds} s Axis blast on 10 connections", watch)
        receiver = Tessaly(self, pumps=1, listeners=[DEDALUS])
        watch = watched(receiver, lambda: (blast_messages(receiver.listeners["Dedalus"], HL7_SMALL, 10, seconds),
                                           time.sleep(1)))
        self.add_flood(f"{seconds} s Dedalus blast of small messages on 10 connections", watch)
        for name, connect in FLOODED_CLIENTS:
            middleware = FloodingMiddleware(100 << 20)
            try:
                client = Tessaly(self, pumps=1, actions=connect(middleware.port, self.home))
                watch = watched(client, lambda: (middleware.flooded.wait(120), time.sleep(1)))
            finally:
                middleware.close()
            self.add_flood(f"{middleware.sent >> 20} MiB from the middleware to the {name} client", watch)

    def add_flood(self, label, watch, reply="slowest pump reply"):
        """A flood's figures: the pump's slowest reply meanwhile and the peak RSS."""
        self.add(f"{label}: {reply}", "tessaly", max(watch.replies), "ms")
        self.add(f"{label}: peak RSS", "tessaly", max(watch.rss), "MB")

    def capture_writer(self):
        output = subprocess.run([self.capture], capture_output=True, text=True, check=True).stdout
        for line in output.splitlines():
            name, rest = line.split(":", 1)
            self.add(f"{name}: events/s written", "tessaly", float(rest.split()[0]), "events/s")


    def ward(self):
        """1,000 devices from one inventory: load time, peak RSS and RSS per device headless,
        then every pump polled once a second."""
        import asyncio
        help_text = subprocess.run([self.tessaly, "--help"], capture_output=True, text=True).stdout
        with_start = "start PANEL" in help_text
        listing = subprocess.run([self.tessaly, "--headless", "--do", f"load {PUMP}", "--list", "--do", "quit"],
                                 capture_output=True, text=True, cwd=self.home, env=self.env).stdout
        with_addresses = ".eLocalAddress " in listing
        inventory, clicks, pumps = ward_inventory(with_addresses, with_start)
        path = os.path.join(self.home, "ward.yaml")
        with open(path, "w") as out:
            out.write(inventory)
        if not with_addresses:
            self.notes.append("ward: this build has no eLocalAddress; each device has a port of its own on 127.0.0.1.")
        if not with_start:
            self.notes.append("ward: this build has no start action; the devices start by clicks after the load.")

        control = free_port()
        empty = subprocess.Popen([self.tessaly, "--headless", "--control", str(control), "--control-token",
                                  CONTROL_TOKEN], cwd=self.home,
                                 env=self.env, stdout=subprocess.DEVNULL)
        wait_for_port(control, empty)
        time.sleep(0.5)
        base_kb = status_field(empty.pid, "VmRSS")
        stop(empty)

        command = [self.tessaly, "--headless", "--control", str(control), "--control-token", CONTROL_TOKEN,
                   "--devices", path]
        for action in ([] if with_start else clicks):
            command += ["--do", action]
        started = time.monotonic()
        process = subprocess.Popen(command, cwd=self.home, env=self.env, stdout=subprocess.PIPE, text=True)
        try:
            line = process.stdout.readline()
            loaded = time.monotonic() - started
            if not line.startswith("load-devices: 1000 devices"):
                raise RuntimeError(f"the ward did not load: {line.strip()}")
            peak_kb, rss_kb = status_field(process.pid, "VmHWM"), status_field(process.pid, "VmRSS")
            self.add("ward of 1,000 devices: load, headless", "tessaly", loaded * 1000, "ms")
            self.add("ward of 1,000 devices: peak RSS after load", "tessaly", peak_kb / 1024, "MB")
            self.add("ward of 1,000 devices: RSS per device", "tessaly", (rss_kb - base_kb) / 1000, "KB")
            # Started once the last pump answers a connection.
            wait_for_port(pumps[-1][1], process, limit=120, host=pumps[-1][0])
            self.add("ward of 1,000 devices: load and start", "tessaly", (time.monotonic() - started) * 1000, "ms")
            asked = time.monotonic()
            with urllib.request.urlopen(control_request(control, "/devices"), timeout=30) as answer:
                devices = json.loads(answer.read())["devices"]
            self.add("ward of 1,000 devices: GET /devices", "tessaly", (time.monotonic() - asked) * 1000, "ms")
            if len(devices) != 1000:
                raise RuntimeError(f"GET /devices lists {len(devices)} devices")
            seconds = 5 if self.quick else 15
            times, failures = asyncio.run(poll_pumps(pumps, seconds))
            self.add("ward: 600 pumps polled each second: answered", "tessaly",
                     100 * len(times) / max(1, len(times) + failures), "% of sent")
            self.add("ward: 600 pumps polled each second: p99 answer", "tessaly",
                     statistics.quantiles(times, n=100)[98] if len(times) > 1 else 0, "ms")
            self.add("ward: 600 pumps polled each second: slowest answer", "tessaly", max(times, default=0), "ms")
            self.add("ward: peak RSS while polled", "tessaly", status_field(process.pid, "VmHWM") / 1024, "MB")
        finally:
            stop(process)

    def hospital(self):
        """Mixed hospitals of 2,500, 5,000 and 10,000 devices headless: load time, peak RSS, RSS
        per device, threads, idle CPU and the time to end; then a ward of pumps alone, each polled
        once a second on a connection of its own."""
        empty = subprocess.Popen([self.tessaly, "--headless"], cwd=self.home, env=self.env, stdout=subprocess.DEVNULL)
        time.sleep(1)
        base_kb = status_field(empty.pid, "VmRSS")
        stop(empty)
        for total in (2500, 5000, 10000):
            inventory, _, _ = ward_inventory(True, True, scale=total / 1000)
            process, loaded = started_headless(self, inventory, f"hospital{total}.yaml", total)
            label = f"hospital of {total:,} devices"
            try:
                self.add(f"{label}: load, headless", "tessaly", loaded * 1000, "ms")
                self.add(f"{label}: peak RSS after load", "tessaly", status_field(process.pid, "VmHWM") / 1024, "MB")
                self.add(f"{label}: RSS per device", "tessaly",
                         (status_field(process.pid, "VmRSS") - base_kb) / total, "KB")
                time.sleep(2)
                cpu = cpu_times(process.pid)
                time.sleep(3)
                self.add(f"{label}: idle, % of a core", "tessaly", cpu_since(process.pid, cpu) / 3 * 100, "%")
                self.add(f"{label}: threads", "tessaly", status_field(process.pid, "Threads"), "threads")
            finally:
                self.add(f"{label}: SIGTERM to exit", "tessaly", ended_in(process) * 1000, "ms")

        # Each pump takes a listening socket and its client's connection, on both sides of the
        # loopback within one open-files limit.
        limit = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
        count = min(10000, (limit - 200) // 2) // 200 * 200
        if count < 10000:
            self.notes.append(f"hospital: {count:,} pumps polled, as many as an open-files limit of {limit:,} allows.")
        pump_kind = tuple(kind for kind in WARD if kind[0] == PUMP)
        inventory, _, pumps = ward_inventory(True, True, scale=count / pump_kind[0][2], kinds=pump_kind)
        process, _ = started_headless(self, inventory, "pumps.yaml", count)
        hosts = os.path.join(self.home, "pumps.txt")
        with open(hosts, "w") as out:
            out.writelines(f"{host}\n" for host, _ in pumps)
        try:
            wait_for_port(pumps[-1][1], process, limit=120, host=pumps[-1][0])
            seconds = 15 if self.quick else 60
            # The pump's pass is 200 ms; an answer counts within it and 100 ms more.
            load = subprocess.Popen([self.load, "--port", str(pumps[0][1]), "--connections", str(count), "--rate", "1",
                                     "--seconds", str(seconds), "--settle-ms", "1000", "--hosts", hosts,
                                     "--within-ms", "300"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            if load.stdout.readline().strip() != "ready":
                load.wait()
                raise RuntimeError("the load on the hospital's pumps did not start")
            cpu = cpu_times(process.pid)
            result = json.loads(load.stdout.readline())
            threads = status_field(process.pid, "Threads")
            load.stdin.close()
            load.wait()
            label = "hospital: pumps polled each second"
            self.add(f"{label}: pumps", "tessaly", count, "pumps")
            self.add(f"{label}: answered within the pass + 100 ms", "tessaly",
                     100 * result["within"] / max(1, result["sent"]), "% of sent")
            self.add(f"{label}: p99 answer", "tessaly", result["p99_ms"], "ms")
            self.add(f"{label}: slowest answer", "tessaly", result["max_ms"], "ms")
            self.add(f"{label}: CPU per 1,000 requests", "tessaly",
                     cpu_since(process.pid, cpu) / max(1, result["sent"]) * 1000, "s")
            self.add(f"{label}: threads", "tessaly", threads, "threads")
            self.add(f"{label}: peak RSS", "tessaly", status_field(process.pid, "VmHWM") / 1024, "MB")
        finally:
            stop(process)

# --- the report -----------------------------------------------------------------------

def number(value):
    if value is None:
        return "-"
    if value == int(value) and value >= 1:
        return f"{value:,.0f}"
    if value >= 100:
        return f"{value:,.0f}"
    return f"{value:.2f}" if value >= 1 else f"{value:.3f}"


def table(figures):
    rows = {}
    for f in figures:
        rows.setdefault((f["figure"], f["unit"]), {})[f["system"]] = f["value"]
    header = ["Figure", "Unit", "Tessaly", "Mountebank", "epoll", "T/M", "T/e"]
    lines = [header]
    for (figure, unit), values in rows.items():
        t, m, e = (values.get(s) for s in SYSTEMS)
        ratio = lambda other: f"{t / other:.2f}" if t is not None and other else "-"
        lines.append([figure, unit, number(t), number(m), number(e), ratio(m), ratio(e)])
    widths = [max(len(row[i]) for row in lines) for i in range(len(header))]
    out = []
    for index, row in enumerate(lines):
        out.append("| " + " | ".join(c.ljust(widths[i]) if i < 2 else c.rjust(widths[i])
                                     for i, c in enumerate(row)) + " |")
        if index == 0:
            out.append("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    return "\n".join(out)


def checks(figures):
    value = {(f["figure"], f["system"]): f["value"] for f in figures}
    get = lambda figure, system="tessaly": value.get((figure, system))
    load = "1000 clients x 1 request/s"
    cpu = get(f"{load}: CPU per 1,000 requests")
    mb, epoll = get(f"{load}: CPU per 1,000 requests", "mountebank"), get(f"{load}: CPU per 1,000 requests", "epoll")
    bound, against = (mb, "Mountebank's") if mb is not None else (epoll * 5 if epoll else None, "5 x epoll's")
    wanted = [
        ("1,000 idle connections under 1 % of a core", get("1000 idle connections"), lambda v: v < 1),
        (f"1,000 clients all answered", get(f"{load}: answered"), lambda v: v >= 100),
        (f"1,000 clients: CPU per 1,000 requests at or below {against}", cpu,
         lambda v: bound is not None and v <= bound),
        ("1,000 clients: peak RSS under 200 MB", get(f"{load}: peak RSS"), lambda v: v < 200),
        ("pane: event-loop lag under 100 ms", get("pane at 10,000 lines/s: event-loop lag, max"), lambda v: v < 100),
        ("start-up under 0.5 s", get("start-up to window up, automation ran"), lambda v: v < 500),
        ("ward of 1,000 devices loads under 3 s", get("ward of 1,000 devices: load, headless"), lambda v: v < 3000),
        ("ward of 1,000 devices under 400 MB", get("ward of 1,000 devices: peak RSS after load"), lambda v: v < 400),
        ("ward: every pump answers within its 200 ms pass + 100 ms",
         get("ward: 600 pumps polled each second: slowest answer"), lambda v: v < 300),
        ("hospital of 10,000 devices loads under 10 s", get("hospital of 10,000 devices: load, headless"),
         lambda v: v < 10000),
        ("hospital of 10,000 devices under 1.5 GB", get("hospital of 10,000 devices: peak RSS after load"),
         lambda v: v < 1536),
        ("hospital: 10,000 devices load in at most 4.5 times the time of 2,500",
         get("hospital of 10,000 devices: load, headless"),
         lambda v: get("hospital of 2,500 devices: load, headless") is not None
         and v <= 4.5 * get("hospital of 2,500 devices: load, headless")),
        ("hospital of 10,000 devices: at most 16 threads", get("hospital of 10,000 devices: threads"),
         lambda v: v <= 16),
        ("hospital of 10,000 devices ends within 1 s of SIGTERM", get("hospital of 10,000 devices: SIGTERM to exit"),
         lambda v: v < 1000),
        ("hospital: every pump answered within its pass + 100 ms",
         get("hospital: pumps polled each second: answered within the pass + 100 ms"), lambda v: v >= 100),
    ]
    for f in figures:
        name = f["figure"]
        if name.endswith("random bytes to a pump: peak RSS"):
            wanted.append((f"{name} under 300 MB", f["value"], lambda v: v < 300))
        elif name.endswith("slowest reply of another pump"):
            wanted.append((f"{name} within its 200 ms pass + 100 ms", f["value"], lambda v: v < 300))
        elif name.endswith("longest UI-thread stall"):
            wanted.append((f"{name} under 100 ms", f["value"], lambda v: v < 100))
        elif "Axis blast" in name and name.endswith("peak RSS"):
            wanted.append((f"{name} under 500 MB", f["value"], lambda v: v < 500))
        elif ("Dedalus blast" in name or "from the middleware" in name) and name.endswith("peak RSS"):
            wanted.append((f"{name} under 300 MB", f["value"], lambda v: v < 300))
        elif name.endswith("slowest pump reply"):
            wanted.append((f"{name} within 1 s", f["value"], lambda v: v < 1000))
    verdict = lambda v, test: "not run " if v is None else "ok     " if test(v) else "MISSED "
    return [f"{verdict(v, test)}{text} ({number(v)})" for text, v, test in wanted]


def compare(old_path, new_path):
    """Tessaly's figures of two runs, raw and as ratios to the same run's baselines: the
    ratios are what carries over from one run to another on a noisy machine."""
    def read(path):
        with open(path) as f:
            return {(r["figure"], r["system"]): r["value"] for r in map(json.loads, f)}

    def ratio(values, figure, baseline):
        t, b = values.get((figure, "tessaly")), values.get((figure, baseline))
        return f"{t / b:.2f}" if t is not None and b else "-"

    old, new = read(old_path), read(new_path)
    rows = [["Figure", "old", "new", "old T/M", "new T/M", "old T/e", "new T/e"]]
    for figure, system in new:
        if system != "tessaly":
            continue
        rows.append([figure, number(old.get((figure, system))), number(new[(figure, system)]),
                     ratio(old, figure, "mountebank"), ratio(new, figure, "mountebank"),
                     ratio(old, figure, "epoll"), ratio(new, figure, "epoll")])
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    for row in rows:
        print("  ".join(c.ljust(widths[i]) if i == 0 else c.rjust(widths[i]) for i, c in enumerate(row)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--compare", nargs="+")
    parser.add_argument("--only", help="run one step, e.g. floods")
    args = parser.parse_args()
    results = os.path.join(args.build, "bench-results")
    if args.compare:
        newest = sorted(os.listdir(results))[-1] if len(args.compare) == 1 else None
        compare(args.compare[0], args.compare[1] if newest is None else os.path.join(results, newest))
        return
    bench = Bench(os.path.abspath(args.build), args.quick)
    if not bench.mountebank:
        bench.notes.append("Mountebank is not installed: its column is empty, the CPU check uses 5 x epoll's.")
    try:
        bench.fetch_reply()
        steps = (bench.startup, bench.idle, bench.clients, bench.pane, bench.big_message, bench.floods,
                 bench.capture_writer)
        # The ward and the hospital take minutes of their own: they run when asked for with --only.
        steps += (bench.ward,) if args.only == "ward" else ()
        steps += (bench.hospital,) if args.only == "hospital" else ()
        for step in (s for s in steps if not args.only or s.__name__ == args.only):
            print(f"-- {step.__name__.replace('_', ' ')}", file=sys.stderr, flush=True)
            step()
    finally:
        shutil.rmtree(bench.home, ignore_errors=True)
    os.makedirs(results, exist_ok=True)
    path = os.path.join(results, f"bench-{bench.run.replace(':', '')}.jsonl")
    with open(path, "w") as out:
        out.writelines(json.dumps(f) + "\n" for f in bench.figures)
    print(table(bench.figures))
    print()
    print("\n".join(checks(bench.figures) + bench.notes))
    print(f"\nFigures as JSON lines: {path}")


if __name__ == "__main__":
    main()
