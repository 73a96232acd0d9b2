#!/usr/bin/env python3
"""A class of simulated pupils on loopback against `taloxe --serve`, and the
same client against the HTTP library's bare "hello" server.

  session_load.py TALOXE BARE_SERVER WORK_FOLDER [PUPILS] [QUESTIONS]

Prints the answer files checked, the latency of an answer's acknowledgement
(p50, p99) while the class answers at a brisk pace, the server's peak memory,
and the throughput of answers against the bare server's, both with the same
client and connections answering as fast as they can. The last lines are the
goals, "met: ..." or "MISSED: ...", as bench/run-bench reads them.
"""

import asyncio
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import session_support  # noqa: E402


async def call(reader, writer, host, method, path, body=b"", token=None):
    head = f"{method} {path} HTTP/1.1\r\nHost: {host}\r\n"
    if token:
        head += f"Authorization: Bearer {token}\r\n"
    if body:
        head += f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n"
    writer.write(head.encode() + b"\r\n" + body)
    await writer.drain()
    status_line = await reader.readline()
    status = int(status_line.split()[1])
    length = 0
    while True:
        line = await reader.readline()
        if line in (b"\r\n", b""):
            break
        name, _, value = line.decode().partition(":")
        if name.lower() == "content-length":
            length = int(value)
    data = await reader.readexactly(length) if length else b""
    return status, data


async def pupil(port, code, n, questions, pace, latencies, files):
    # Each pupil from an address of its own, as on the school's network.
    reader, writer = await asyncio.open_connection(
        "127.0.0.1", port, local_addr=(f"127.0.{1 + n // 250}.{1 + n % 250}", 0))
    host = f"127.0.0.1:{port}"
    name = "Élève %03d" % n
    body = ('{"code":"%s","name":"%s"}' % (code, name)).encode()
    status, data = await call(reader, writer, host, "POST", "/api/join", body)
    assert status == 200, (status, data)
    token = re.search(rb'"token":"([0-9a-f]+)"', data).group(1).decode()
    expected = bytearray()
    for q in range(1, questions + 1):
        if pace:
            await asyncio.sleep(random.uniform(*pace))
        k = 1 + (n + q) % 4
        expected.append(1 << (k - 1))
        started = time.perf_counter()
        status, _ = await call(reader, writer, host, "PUT", f"/api/answer/{q}",
                               b'{"ticked":[%d]}' % k, token)
        latencies.append(time.perf_counter() - started)
        assert status == 204, status
    status, data = await call(reader, writer, host, "POST", "/api/hand-in", b"", token)
    assert status == 200, (status, data)
    files[re.search(rb'"file":"([^"]+)"', data).group(1).decode()] = (name, bytes(expected))
    writer.close()


async def hello(port, n, requests, latencies):
    reader, writer = await asyncio.open_connection(
        "127.0.0.1", port, local_addr=(f"127.0.{1 + n // 250}.{1 + n % 250}", 0))
    for _ in range(requests):
        started = time.perf_counter()
        status, _ = await call(reader, writer, f"127.0.0.1:{port}", "GET", "/")
        latencies.append(time.perf_counter() - started)
        assert status == 200
    writer.close()


def peak_memory_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def serve(taloxe, work, questions):
    folder = os.path.join(work, "classe")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    qcm = os.path.join(folder, "CLASSE.QCM")
    session_support.write_questionnaire(
        qcm, [(f"Question {q} ?", ["a", "b", "c", "d"]) for q in range(1, questions + 1)])
    state = os.path.join(work, "state")
    shutil.rmtree(state, ignore_errors=True)
    return session_support.Server(taloxe, qcm, state), folder


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


async def main():
    taloxe, bare, work = sys.argv[1:4]
    pupils = int(sys.argv[4]) if len(sys.argv) > 4 else 500
    questions = int(sys.argv[5]) if len(sys.argv) > 5 else 20
    os.makedirs(work, exist_ok=True)
    goals = []

    # The class at a brisk pace: an answer every 0.2 to 1 s per pupil.
    server, folder = serve(taloxe, work, questions)
    latencies, files = [], {}
    started = time.perf_counter()
    await asyncio.gather(*(pupil(server.port, server.code, n, questions, (0.2, 1.0), latencies,
                                 files) for n in range(pupils)))
    took = time.perf_counter() - started
    memory = peak_memory_mb(server.process.pid)
    server.stop()
    right = 0
    for file, (name, answers) in files.items():
        lines = open(os.path.join(folder, file), "rb").read().split(b"\r\n")
        right += lines[0] == name.encode("cp1252") and lines[5] == answers
    p50, p99 = percentile(latencies, 50) * 1000, percentile(latencies, 99) * 1000
    print(f"  {pupils} pupils x {questions} answers in {took:.1f} s: {right} of {pupils} answer "
          f"files right; acknowledgement p50 {p50:.2f} ms, p99 {p99:.2f} ms; peak memory "
          f"{memory:.0f} MB")
    goals.append((right == pupils, "every answer file right", f"{right} of {pupils}"))
    goals.append((p99 < 20, "answer acknowledged in under 20 ms (p99)", f"{p99:.2f} ms"))
    goals.append((memory < 150, "server under 150 MB", f"{memory:.0f} MB"))

    # Throughput, as fast as the same client goes, against the bare server.
    connections = min(pupils, 100)
    server, folder = serve(taloxe, work, questions)
    latencies, files = [], {}
    started = time.perf_counter()
    await asyncio.gather(*(pupil(server.port, server.code, n, questions, None, latencies, files)
                           for n in range(connections)))
    ours = len(latencies) / (time.perf_counter() - started)
    server.stop()
    process = subprocess.Popen([bare], stdout=subprocess.PIPE, text=True)
    port = int(process.stdout.readline().split()[-1])
    hello_latencies = []
    started = time.perf_counter()
    await asyncio.gather(*(hello(port, n, questions + 2, hello_latencies)
                           for n in range(connections)))
    theirs = len(hello_latencies) / (time.perf_counter() - started)
    process.send_signal(signal.SIGTERM)
    process.wait()
    print(f"  throughput: {ours:.0f} answers/s (journal on the disk each) against "
          f"{theirs:.0f} bare hello/s ({ours / theirs:.2f})")
    goals.append((ours >= theirs / 2, "answers at least half the bare server's rate",
                  f"{ours / theirs:.2f}"))
    for met, name, figure in goals:
        print(("met" if met else "MISSED") + f": {name} ({figure})")


if __name__ == "__main__":
    asyncio.run(main())
