#!/usr/bin/env python3
"""The host's side of scripts/cluster-test, standard library only.

  cluster_check.py podman MANIFEST... > play.yaml
      the project's manifests as podman kube play takes them: each Secret volume becomes a
      ConfigMap volume of the same name (podman 4.3 fails on Secret volumes); nothing else changes
  cluster_check.py ready ADDRESS...
      waits (60 s at most) until GET /healthz answers 200 at every address
  cluster_check.py poll TOKEN_FILE MANIFEST... -- NAME=ADDRESS...
      polls every pump of the ward at every pod's address and checks the control API of each
  cluster_check.py files MANIFEST... -- NAME=FOLDER...
      checks the report and the capture each shard left on its volume, once the pods have ended

NAME is a Deployment's name in the manifests; ADDRESS its pod's address, FOLDER its volume.
"""
import base64
import http.client
import json
import re
import socket
import sys
import threading
import time
import xml.etree.ElementTree as ET

# The ward of deploy/kubernetes/ward-inventory.yaml: pump n (1 to 30) is PumpNN on port
# 6000 + n with serial number 1350-0000N.
PUMPS = range(1, 31)
CONTROL_PORT = 8765
SECRET = re.compile(r"^(?P<indent>\s*)secret:\n(?P=indent)\s+secretName: (?P<name>\S+)\n"
                    r"(?:(?P=indent)\s+defaultMode: \S+\n)?", re.M)

failures = []


def fail(text):
    failures.append(text)
    print(f"FAIL: {text}", file=sys.stderr)


def port(n):
    return 6000 + n


def name(n):
    return f"Pump{n:02}"


def serial(n):
    return f"1350-{n:05}"


def documents(paths):
    text = "".join(open(path, encoding="utf-8").read() + "\n" for path in paths)
    return [doc for doc in re.split(r"^---\s*$", text, flags=re.M) if re.search(r"^kind:", doc, re.M)]


def field(doc, key):
    match = re.search(rf"^{key}: (\S+)", doc, re.M)
    return match.group(1) if match else None


def metadata_name(doc):
    return re.search(r"^metadata:\n(?:  .*\n)*?  name: (\S+)", doc, re.M).group(1)


def shards(paths):
    """Each Deployment's name, its --shard I/N and the device ports its Service lists."""
    docs = documents(paths)
    services = {metadata_name(d): d for d in docs if field(d, "kind") == "Service"}
    found = {}
    for doc in docs:
        if field(doc, "kind") != "Deployment":
            continue
        deployment = metadata_name(doc)
        shard = re.search(r"- --shard\n\s+- (\d+)/(\d+)", doc)
        if not shard or deployment not in services:
            fail(f"{deployment}: no --shard I/N or no Service of its name")
            continue
        ports = {int(p) for p in re.findall(r"^\s+port: (\d+)", services[deployment], re.M)}
        found[deployment] = (int(shard.group(1)), int(shard.group(2)), ports - {CONTROL_PORT})
    return found


def podman_manifest(paths):
    out = []
    for doc in documents(paths):
        volumes = len(SECRET.findall(doc))
        if field(doc, "kind") == "Deployment" and volumes != 1:
            sys.exit(f"error: {metadata_name(doc)} has {volumes} Secret volumes, the test knows one")
        out.append(SECRET.sub(lambda m: f"{m['indent']}configMap:\n{m['indent']}  name: {m['name']}\n", doc))
    sys.stdout.write("---".join(out))


def owner(n, layout):
    """The Deployment that should play pump n by the shard rule: device k = n - 1 of the file
    goes to shard k mod N."""
    for deployment, (index, count, _) in layout.items():
        if (n - 1) % count == index:
            return deployment
    return None


def ask_pump(address, n):
    """Connects to pump n at address; None when nothing listens there, else its answer."""
    try:
        connection = socket.create_connection((address, port(n)), timeout=3)
    except ConnectionRefusedError:
        return None
    with connection:
        connection.sendall(b"status?")
        answer = b""
        while not answer.endswith(b"</Pump>\r\n"):
            chunk = connection.recv(65536)
            if not chunk:
                break
            answer += chunk
        return answer


def request(address, path, token=None, host=None):
    connection = http.client.HTTPConnection(address, CONTROL_PORT, timeout=10)
    headers = {"Authorization": f"Bearer {token}"} if token else {}
    if host:
        headers["Host"] = host
    connection.request("GET", path, headers=headers)
    response = connection.getresponse()
    return response.status, response.read().decode("utf-8", "replace")


def metric(text, series, device):
    match = re.search(rf'^{series}\{{[^}}]*device="{device}"[^}}]*\}} (\S+)$', text, re.M)
    return float(match.group(1)) if match else None


def poll(token_file, paths, pods):
    token = open(token_file, encoding="utf-8").read().strip()
    layout = shards(paths)
    if set(layout) != set(pods):
        fail(f"pods {sorted(pods)} are not the Deployments {sorted(layout)}")
        return
    indexes = sorted((index, count) for index, count, _ in layout.values())
    if indexes != [(i, len(layout)) for i in range(len(layout))]:
        fail(f"the Deployments run the shards {indexes}, not each of 0 to {len(layout) - 1} of {len(layout)} once")
    for deployment, (index, count, ports) in layout.items():
        mine = {port(n) for n in PUMPS if owner(n, layout) == deployment}
        if ports != mine:
            fail(f"the Service of {deployment} (shard {index}/{count}) lists {sorted(ports)}, "
                 f"its pumps are on {sorted(mine)}")

    # Every pump at every pod at once: a pump answers after its 200 ms pass.
    answers = {}

    def ask(deployment, n):
        try:
            answers[deployment, n] = ask_pump(pods[deployment], n)
        except OSError as error:
            answers[deployment, n] = error
    threads = [threading.Thread(target=ask, args=(d, n)) for d in pods for n in PUMPS]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for n in PUMPS:
        answered = [d for d in pods if answers[d, n] is not None]
        if answered != [owner(n, layout)]:
            fail(f"{name(n)} on port {port(n)} answered at {answered}, it belongs to {owner(n, layout)}")
            continue
        answer = answers[answered[0], n]
        if isinstance(answer, OSError) or f'serial_no="{serial(n)}"'.encode() not in answer:
            fail(f"{name(n)} at {answered[0]} answered {answer!r:.300}, not its serial {serial(n)}")

    for deployment, address in pods.items():
        try:
            check_control(deployment, address, layout, token)
        except (OSError, http.client.HTTPException) as error:
            fail(f"{deployment}: the control API at {address}: {error!r}")


def check_control(deployment, address, layout, token):
    index = layout[deployment][0]
    # Which requests the control API lets through: only /healthz goes without the token,
    # and only to a Host it knows.
    for path, given, host, wanted in [
        ("/healthz", None, None, 200),
        ("/healthz", None, f"{deployment}:{CONTROL_PORT}", 200),
        ("/healthz", None, f"elsewhere.example:{CONTROL_PORT}", 421),
        ("/metrics", None, None, 401),
        ("/metrics", token + "x", None, 401),
        ("/devices", None, None, 401),
        ("/devices", token, None, 200),
    ]:
        status, _ = request(address, path, given, host)
        if status != wanted:
            fail(f"{deployment}: GET {path} (token {'none' if given is None else 'given'}, "
                 f"Host {host or 'its address'}) answered {status}, not {wanted}")
    status, text = request(address, "/metrics", token)
    if status != 200:
        fail(f"{deployment}: GET /metrics with the token answered {status}")
        return
    for n in PUMPS:
        counts = [metric(text, f"tessaly_device_messages_{way}_total", name(n)) for way in ("received", "sent")]
        wanted = [1.0, 1.0] if owner(n, layout) == deployment else [None, None]
        if counts != wanted:
            fail(f"{deployment} (shard {index}): /metrics counts {name(n)} received, sent as {counts}, "
                 f"not {wanted}")
    devices = re.search(r"^tessaly_devices(?:\{\})? (\S+)$", text, re.M)
    mine = sum(owner(n, layout) == deployment for n in PUMPS)
    if not devices or float(devices.group(1)) != mine:
        fail(f"{deployment}: tessaly_devices is {devices and devices.group(1)}, not {mine}")


def files(paths, folders):
    layout = shards(paths)
    for deployment, folder in folders.items():
        try:
            root = ET.parse(f"{folder}/report.xml").getroot()
            if root.tag not in ("testsuites", "testsuite"):
                fail(f"{deployment}: report.xml is a <{root.tag}>, not a JUnit report")
        except (OSError, ET.ParseError) as error:
            fail(f"{deployment}: report.xml: {error}")
        try:
            text = open(f"{folder}/capture.jsonl", encoding="utf-8").read()
        except OSError as error:
            fail(f"{deployment}: capture.jsonl: {error}")
            continue
        if text and not text.endswith("\n"):
            fail(f"{deployment}: capture.jsonl ends in the middle of a line")
        seen = set()
        for number, line in enumerate(text.splitlines(), 1):
            try:
                event = json.loads(line)
                seen.add((event["panel"], event["direction"], base64.b64decode(event.get("bytes", ""))))
            except (ValueError, KeyError) as error:
                fail(f"{deployment}: capture.jsonl:{number}: {error}: {line:.200}")
        for n in PUMPS:
            if owner(n, layout) != deployment:
                continue
            if (name(n), "RX", b"status?") not in seen:
                fail(f"{deployment}: the capture holds no RX status? of {name(n)}")
            if not any(p == name(n) and d == "TX" and f'serial_no="{serial(n)}"'.encode() in b for p, d, b in seen):
                fail(f"{deployment}: the capture holds no TX answer of {name(n)} with its serial")


def ready(addresses):
    waiting = set(addresses)
    deadline = time.monotonic() + 60
    while waiting and time.monotonic() < deadline:
        for address in sorted(waiting):
            try:
                if request(address, "/healthz")[0] == 200:
                    waiting.discard(address)
            except (OSError, http.client.HTTPException):
                pass
        time.sleep(0.2)
    for address in sorted(waiting):
        fail(f"GET /healthz at {address} did not answer 200 within 60 s")


def pairs(args):
    return dict(arg.split("=", 1) for arg in args)


def main(argv):
    command, args = argv[1], argv[2:]
    if command == "podman":
        podman_manifest(args)
        return 0
    if command == "ready":
        ready(args)
        return 1 if failures else 0
    split = args.index("--")
    if command == "poll":
        poll(args[0], args[1:split], pairs(args[split + 1:]))
    elif command == "files":
        files(args[:split], pairs(args[split + 1:]))
    else:
        sys.exit(f"error: unknown command {command}")
    if failures:
        return 1
    print(f"{command}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
