"""A class session run as the teacher runs it: `taloxe --serve --no-window`
on loopback with a free port, its lines read as they come."""

import http.client
import json
import os
import queue
import re
import signal
import subprocess
import threading
import urllib.parse

# The sample questionnaire's first three questions, made here: the records
# are 1380 bytes, texts as length-prefixed strings in Windows-1252.
QUESTIONS = [
    ("Quelle est la capitale de la France ?", ["Lyon", "Paris", "Marseille", "Lille"]),
    ("Quels fleuves traversent la France ?", ["la Loire", "le Rhône", "", "la Seine"]),
    ("<script>alert(1)</script> & « guillemets » ?", ["<b>oui</b>", "non"]),
]


def record(text, proposals):
    data = bytearray(1380)
    encoded = text.encode("cp1252")
    data[0] = len(encoded)
    data[1:1 + len(encoded)] = encoded
    for k, proposal in enumerate(proposals):
        start = 474 + 110 * k
        p = proposal.encode("cp1252")
        data[start] = len(p)
        data[start + 1:start + 1 + len(p)] = p
    return bytes(data)


def write_questionnaire(path, questions=QUESTIONS):
    with open(path, "wb") as f:
        for text, proposals in questions:
            f.write(record(text, proposals))


class Server:
    def __init__(self, taloxe, qcm, state, *options):
        env = dict(os.environ, XDG_STATE_HOME=state, LC_ALL="fr_FR.UTF-8", LANG="fr_FR.UTF-8")
        self.process = subprocess.Popen(
            [taloxe, "--serve", qcm, "--port", "0", "--listen", "127.0.0.1", "--no-window",
             *options],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=env,
            text=True, encoding="utf-8")
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()
        self.address = self.line()
        self.code_line = self.line()
        match = re.fullmatch(r"adresse : (http://127\.0\.0\.1:(\d+)/)", self.address)
        assert match, self.address
        self.url = match.group(1)
        self.port = int(match.group(2))
        code = re.fullmatch(r"code : (\d{6})", self.code_line)
        assert code, self.code_line
        self.code = code.group(1)

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def line(self, timeout=20):
        line = self.lines.get(timeout=timeout)
        if line is None:
            raise AssertionError("the session ended: " + self.process.stderr.read())
        self.seen.append(line)
        return line

    def wait_for(self, prefix, timeout=20):
        while True:
            line = self.line(timeout)
            if line.startswith(prefix):
                return line

    def stop(self, sig=signal.SIGTERM):
        self.process.send_signal(sig)
        self.process.wait(timeout=20)
        rest = []
        while True:
            line = self.lines.get(timeout=20)
            if line is None:
                break
            rest.append(line)
        self.seen += rest
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode, rest

    def request(self, method, path, body=None, token=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
        all_headers = dict(headers or {})
        if token:
            all_headers["Authorization"] = "Bearer " + token
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            all_headers["Content-Type"] = "application/json"
        connection.request(method, path, body=data, headers=all_headers)
        response = connection.getresponse()
        raw = response.read()
        connection.close()
        return response.status, (json.loads(raw) if raw and response.getheader(
            "Content-Type", "").startswith("application/json") else raw), response

    def join(self, name):
        status, body, _ = self.request("POST", "/api/join", {"code": self.code, "name": name})
        assert status == 200, (status, body)
        return body
