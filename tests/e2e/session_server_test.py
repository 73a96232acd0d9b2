#!/usr/bin/env python3
"""`taloxe --serve` as a program: its first lines, the API over real
sockets, the limits around the HTTP library, SIGTERM, kill -9 and restart,
and the answer files it writes, byte for byte."""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_support  # noqa: E402

ARGS = None


class ServeSession(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="talora-serve-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.folder = os.path.join(self.home, "classe")
        os.makedirs(self.folder)
        self.qcm = os.path.join(self.folder, "GÉO.QCM")
        session_support.write_questionnaire(self.qcm)
        self.state = os.path.join(self.home, "state")

    def serve(self, *options):
        server = session_support.Server(ARGS.taloxe, self.qcm, self.state, *options)
        self.addCleanup(lambda: server.process.poll() is not None or server.stop(signal.SIGKILL))
        return server

    def answer_file(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def test_a_pass_over_http_writes_the_answer_file(self):
        server = self.serve()
        joined = server.join("MARTIN Élodie")
        self.assertEqual(joined["questions"], 3)
        self.assertEqual(server.wait_for("rejoint"), "rejoint : MARTIN Élodie")
        token = joined["token"]
        status, question, _ = server.request("GET", "/api/question/2", token=token)
        self.assertEqual(status, 200)
        # The empty third slot is not shown: K = 3 is "la Seine".
        self.assertEqual(question["proposals"], ["la Loire", "le Rhône", "la Seine"])
        for q, ticked in ((1, [2]), (2, [3, 1]), (3, [])):
            status, _, response = server.request("PUT", f"/api/answer/{q}", {"ticked": ticked},
                                                 token=token)
            self.assertEqual(status, 204)
        self.assertEqual(server.request("POST", "/api/help", token=token)[1], {"help": 1})
        status, body, _ = server.request("POST", "/api/hand-in", token=token)
        self.assertEqual((status, body), (200, {"file": "MARTINELODIE.REP"}))
        self.assertEqual(server.wait_for("remis"), "remis : MARTIN Élodie (MARTINELODIE.REP)")
        rep = self.answer_file("MARTINELODIE.REP").split(b"\r\n")
        self.assertEqual(rep[0], "MARTIN Élodie".encode("cp1252"))
        self.assertEqual(rep[1], "GÉO.QCM".encode("cp1252"))
        self.assertEqual(rep[4], b"1")
        self.assertEqual(rep[5], b"\x02\x09\x00")
        self.assertEqual(len(rep), 7)
        code, rest = server.stop()
        self.assertEqual(code, 0)
        self.assertEqual(rest[-1], "fin : aucun test en cours.")

    def test_sigterm_keeps_the_pass_and_a_restart_offers_it_back(self):
        server = self.serve()
        token = server.join("Alice")["token"]
        server.request("PUT", "/api/answer/1", {"ticked": [2]}, token=token)
        code, rest = server.stop(signal.SIGTERM)
        self.assertEqual(code, 0)
        self.assertTrue(rest[-1].startswith("fin : 1 test en cours gardé"), rest)
        again = self.serve()
        self.assertNotEqual(again.code, server.code)  # a new code every session
        self.assertEqual(again.line(), "en attente : Alice (1/3 réponses, 0 appel à l'aide)")
        # Any token of the old session is void; the name joins the pass again.
        self.assertEqual(again.request("GET", "/api/state", token=token)[0], 401)
        joined = again.join("ALICE")
        self.assertTrue(joined["resumed"])
        status, question, _ = again.request("GET", "/api/question/1", token=joined["token"])
        self.assertEqual(question["ticked"], [2])

    def test_kill_nine_loses_no_acknowledged_answer(self):
        server = self.serve()
        token = server.join("Bob")["token"]
        for q in (1, 2):
            self.assertEqual(server.request("PUT", f"/api/answer/{q}", {"ticked": [1]},
                                            token=token)[0], 204)
        server.stop(signal.SIGKILL)
        again = self.serve()
        joined = again.join("Bob")
        for q in (1, 2):
            self.assertEqual(again.request("GET", f"/api/question/{q}",
                                           token=joined["token"])[1]["ticked"], [1])
        status, body, _ = again.request("POST", "/api/hand-in", token=joined["token"])
        self.assertEqual(body, {"file": "BOB.REP"})
        self.assertEqual(self.answer_file("BOB.REP").split(b"\r\n")[5], b"\x01\x01\x00")

    def test_shuffled_orders_are_mapped_back(self):
        server = self.serve("--shuffle")
        texts = [q[0] for q in session_support.QUESTIONS]
        orders = set()
        for n in range(6):
            token = server.join(f"Élève {n}")["token"]
            shown = []
            for q in (1, 2, 3):
                view = server.request("GET", f"/api/question/{q}", token=token)[1]
                shown.append(view["text"])
                # Tick the file's first proposal of every question, wherever it is.
                index = texts.index(view["text"])
                first = session_support.QUESTIONS[index][1][0]
                server.request("PUT", f"/api/answer/{q}",
                               {"ticked": [view["proposals"].index(first) + 1]}, token=token)
            orders.add(tuple(shown))
            name = server.request("POST", "/api/hand-in", token=token)[1]["file"]
            self.assertEqual(self.answer_file(name).split(b"\r\n")[5], b"\x01\x01\x01")
        self.assertGreater(len(orders), 1)

    def test_the_limits_around_the_http_library(self):
        server = self.serve()
        host = f"127.0.0.1:{server.port}".encode()

        def raw(data):
            with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
                try:
                    s.sendall(data)
                    return s.recv(100)
                except (BrokenPipeError, ConnectionResetError):
                    return b""

        huge = b"x" * 200000
        self.assertEqual(raw(b"POST /api/join HTTP/1.1\r\nHost: " + host +
                             b"\r\nContent-Type: application/json\r\nContent-Length: 200000\r\n\r\n"
                             + huge), b"")
        self.assertEqual(raw(b"GET / HTTP/1.1\r\nHost: " + host + b"\r\nX-A: " + b"a" * 30000 +
                             b"\r\n\r\n"), b"")
        self.assertTrue(raw(b"GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n").startswith(
            b"HTTP/1.1 421"))
        self.assertTrue(raw(b"GET / HTTP/1.1\r\nHost: localhost:" + str(server.port).encode() +
                            b"\r\n\r\n").startswith(b"HTTP/1.1 200"))
        # Still serving, and nothing was joined.
        self.assertEqual(server.request("GET", "/")[0], 200)
        self.assertEqual(server.request("GET", "/api/state", token="0" * 32)[0], 401)

    def test_replies_keep_their_order_and_a_device_gone_loses_nothing(self):
        server = self.serve()
        token = server.join("Chloé")["token"]
        host = f"127.0.0.1:{server.port}"

        def request(method, path, body=b""):
            head = (f"{method} {path} HTTP/1.1\r\nHost: {host}\r\nAuthorization: Bearer {token}"
                    f"\r\n")
            if body:
                head += f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n"
            return head.encode() + b"\r\n" + body

        # Three requests sent at once: the answers wait for the journal, the
        # state between them must not overtake them.
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.sendall(request("PUT", "/api/answer/1", b'{"ticked":[1]}') +
                      request("GET", "/api/state") +
                      request("PUT", "/api/answer/2", b'{"ticked":[2]}') +
                      request("GET", "/api/state"))
            data = b""
            while data.count(b"HTTP/1.1 ") < 4 or not data.endswith(b"}"):
                chunk = s.recv(65536)
                self.assertTrue(chunk, data)
                data += chunk
        statuses = re.findall(rb"HTTP/1\.1 (\d{3})", data)
        self.assertEqual(statuses, [b"204", b"200", b"204", b"200"])
        self.assertIn(b'"answered":1', data.split(b"HTTP/1.1 ")[2])
        self.assertIn(b'"answered":2', data.split(b"HTTP/1.1 ")[4])
        # A device that goes away before its answer is acknowledged.
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.sendall(request("PUT", "/api/answer/3", b'{"ticked":[1]}'))
        status, state, _ = server.request("GET", "/api/state", token=token)
        self.assertEqual(status, 200)
        self.assertEqual(state["withoutTick"], [])

    def test_what_cannot_be_served_is_said(self):
        env = dict(os.environ, XDG_STATE_HOME=self.state)
        cases = [
            (["--serve", os.path.join(self.folder, "AUCUN.QCM"), "--no-window"], 1,
             "ne peut pas être ouvert"),
            (["--serve", self.qcm, "--port", "http", "--no-window"], 2, "n'est pas un nombre"),
            (["--serve", self.qcm, "--port", "70000", "--no-window"], 2, "n'est pas un nombre"),
            (["--serve", self.qcm, "--listen", "ici", "--no-window"], 2, "n'est pas une adresse"),
            (["--serve", self.qcm, "--listen", "0.0.0.0", "--no-window"], 2,
             "attend une adresse de cette machine"),
            (["--serve", self.qcm, "--listen", "192.0.2.1", "--port", "0", "--no-window"], 1,
             "ne peut pas écouter sur 192.0.2.1"),
            (["--port", "8080"], 2, "--port va avec --serve"),
        ]
        for arguments, status, said in cases:
            with self.subTest(arguments=arguments):
                result = subprocess.run([ARGS.taloxe, *arguments], env=env, capture_output=True,
                                        text=True, timeout=30, stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(said, result.stderr)
                self.assertEqual(result.stdout, "")

    def test_a_window_without_a_screen_says_how_to_go_without(self):
        env = dict(os.environ, XDG_STATE_HOME=self.state, DISPLAY=":97", QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        result = subprocess.run([ARGS.taloxe, "--serve", self.qcm, "--port", "0", "--listen",
                                 "127.0.0.1"], env=env, capture_output=True, text=True,
                                timeout=60, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("--no-window", result.stderr)
        self.assertNotIn("qt.qpa", result.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--taloxe", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
